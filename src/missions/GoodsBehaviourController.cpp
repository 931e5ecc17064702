/*
 * Turns a stop's loader or unloader object on or off for the truck in use. The four public
 * methods, registered as ops so they can be called by name, differ in list and flag alone and end
 * in showCutScene. That one takes the entry at the spawner's selected index and switches the
 * level's pick sound along with it.
 */
#include "missions/GoodsBehaviourController.h"

#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "platform/core/engine.h"

namespace qm {

void GoodsBehaviourController::reflect(TypeBuilder<GoodsBehaviourController>& t) {
  t.field("loadItemList", &GoodsBehaviourController::loadItemList)
      .field("unloadItemList", &GoodsBehaviourController::unloadItemList)
      .op("ShowLoader", &GoodsBehaviourController::ShowLoader)
      .op("HideLoader", &GoodsBehaviourController::HideLoader)
      .op("ShowUnLoader", &GoodsBehaviourController::ShowUnLoader)
      .op("HideUnLoader", &GoodsBehaviourController::HideUnLoader);
}

void GoodsBehaviourController::showCutScene(const std::vector<Ref<SceneObject>>& list, bool on) {
  // Without a spawner the index falls back to 0, the first entry of the list.
  const std::int32_t index = PlayerVehicleSpawner::instance ? PlayerVehicleSpawner::instance->selectedCarIndex : 0;
  if (index >= 0 && index < static_cast<std::int32_t>(list.size()) && list[static_cast<std::size_t>(index)]) {
    // The log below counts vehicles from 1: index 2 in a list of two reports "vehicle 3 (2
    // configured)".
    list[static_cast<std::size_t>(index)]->setShown(on);
  } else {
    // A scene error: every truck the player can drive needs its cut-scene.
    engine().log().error(describeComponent(*this) + ": no cut-scene for vehicle " + std::to_string(index + 1) +
                         " (" + std::to_string(list.size()) + " configured)");
  }
  // Follows the flag even when no cut-scene was found, so the sound is still switched off again.
  if (LevelsManager::instance && LevelsManager::instance->pickSound) LevelsManager::instance->pickSound->setShown(on);
}

}  // namespace qm
