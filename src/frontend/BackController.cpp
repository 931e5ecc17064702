/*
 * Asks for UIScene on the update in which Escape goes down.
 */
#include "frontend/BackController.h"

#include "platform/core/engine.h"

namespace qm {

void BackController::reflect(TypeBuilder<BackController>&) {}

void BackController::onUpdate(float) {
  if (engine().input().wentDown(Key::Escape)) engine().loadScene("UIScene");
}

}  // namespace qm
