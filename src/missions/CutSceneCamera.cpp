#include "missions/CutSceneCamera.h"

#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/ReadyToGO.h"
#include "missions/CheckPointController.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/skid_marks.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "platform/vehicle/wheel_collider.h"
#include "session/MConstants.h"

#include <cstdio>

namespace qm {

void CutSceneCamera::CameraEnd() {
  if (PlayerVehicleSpawner::instance) {
    if (auto* start = PlayerVehicleSpawner::instance->getComponent<ReadyToGO>(); start && start->rcMobileButton) {
      start->rcMobileButton->setEnabled(true);
      start->rcMobileButton->EnableControls();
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
