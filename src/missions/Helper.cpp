#include "missions/Helper.h"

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

void Helper::reflect(TypeBuilder<Helper>& t) {
  t.field("DistanceToHide", &Helper::DistanceToHide).field("Target", &Helper::Target);
}

void Helper::onUpdate(float) {
  CheckPointController* route = CheckPointController::instance;
  if (!route) return;
  SceneObject& arrow = object();
  if (MConstants::isGameOver) arrow.setShown(false);
  Target = route->targetCheckPoint;
  arrow.setEulerAngles({0, arrow.eulerAngles().y, 0});
  if (!Target) return;
  const Vec3 to = Target->position();
  if (glm::distance(arrow.position(), to) <= DistanceToHide) {
    // Nothing turns it back on.
    if (auto* mesh = arrow.getComponentInChildren<MeshRenderer>()) mesh->setEnabled(false);
  } else {
    arrow.lookAt(to);
  }
}

}  // namespace qm
