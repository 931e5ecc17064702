/*
 * Ends the intro: switches the mobile controls on, hides this object, marks the game as started
 * and shows the images of the level's buttons.
 */
#include "missions/CutSceneCamera.h"

#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/ReadyToGO.h"
#include "platform/ui/image.h"
#include "platform/vehicle/driving_controls.h"

namespace qm {

void CutSceneCamera::reflect(TypeBuilder<CutSceneCamera>& t) { t.op("CameraEnd", &CutSceneCamera::CameraEnd); }

void CutSceneCamera::CameraEnd() {
  if (PlayerVehicleSpawner::instance) {
    // ReadyToGO is looked up on the spawner's own object; if it or its button is missing, the
    // steps below still run.
    if (auto* start = PlayerVehicleSpawner::instance->getComponent<ReadyToGO>(); start && start->rcMobileButton) {
      start->rcMobileButton->setEnabled(true);
      start->rcMobileButton->enableControls();
    }
  }
  object().setShown(false);
  MConstants::isGameStarted = true;
  if (LevelsManager::instance) {
    for (auto& button : LevelsManager::instance->Buttons) {
      if (!button) continue;
      if (auto* image = button->getComponent<Image>()) image->setEnabled(true);
    }
  }
}

}  // namespace qm
