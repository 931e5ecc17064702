/*
 * Loads one of two fixed scenes by name when its op is called, and quits the application when
 * Escape goes down.
 */
#include "frontend/MenuManager.h"

#include "platform/core/engine.h"

namespace qm {

void MenuManager::reflect(TypeBuilder<MenuManager>& t) {
  t.op("playCarScene", &MenuManager::playCarScene).op("playBikeScene", &MenuManager::playBikeScene);
}

void MenuManager::playCarScene() { engine().loadScene("Race_Track_01"); }
void MenuManager::playBikeScene() { engine().loadScene("Race_Track_02-2"); }

void MenuManager::onUpdate(float) {
  if (engine().input().wentDown(Key::Escape)) engine().quit();
}

}  // namespace qm
