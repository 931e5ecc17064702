#include "missions/truck/HoodCameraManager.h"

#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "missions/CheckPointController.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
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

void HoodCameraManager::reflect(TypeBuilder<HoodCameraManager>& t) {
  t.field("VehicleMain", &HoodCameraManager::VehicleMain)
      .field("hoodCameraEntities", &HoodCameraManager::hoodCameraEntities)
      .op("showHoodCamera", &HoodCameraManager::showHoodCamera)
      .op("HideHoodCamera", &HoodCameraManager::HideHoodCamera);
}

void HoodCameraManager::showHoodCamera() {
  for (auto& r : VehicleMain) {
    if (r) r->setEnabled(false);
  }
  for (auto& o : hoodCameraEntities) {
    if (o) o->setShown(true);
  }
}

void HoodCameraManager::HideHoodCamera() {
  for (auto& r : VehicleMain) {
    if (r) r->setEnabled(true);
  }
  for (auto& o : hoodCameraEntities) {
    if (o) o->setShown(false);
  }
}

}  // namespace qm
