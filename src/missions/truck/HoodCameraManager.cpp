/*
 * Switches a truck between its outside and first-person looks through two mirrored methods, each
 * setting both lists to fixed states so that repeated calls change nothing further.
 */
#include "missions/truck/HoodCameraManager.h"

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_renderer.h"

namespace qm {

void HoodCameraManager::reflect(TypeBuilder<HoodCameraManager>& t) {
  t.field("VehicleMain", &HoodCameraManager::VehicleMain)
      .field("hoodCameraEntities", &HoodCameraManager::hoodCameraEntities)
      .op("showHoodCamera", &HoodCameraManager::showHoodCamera)
      .op("HideHoodCamera", &HoodCameraManager::HideHoodCamera);
}

void HoodCameraManager::showHoodCamera() {
  for (auto& r : VehicleMain) {
    // Only drawing stops; the body's objects stay shown, unlike the interior objects below.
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
