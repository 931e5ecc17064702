/*
 * Steers the guide arrow frame by frame. It copies the route's current checkpoint into Target,
 * levels the arrow, then either turns it to the target or, within DistanceToHide, switches its
 * mesh off.
 */
#include "missions/Helper.h"

#include "missions/CheckPointController.h"
#include "platform/render/mesh_renderer.h"
#include "session/MConstants.h"

namespace qm {

void Helper::reflect(TypeBuilder<Helper>& t) {
  t.field("DistanceToHide", &Helper::DistanceToHide).field("Target", &Helper::Target);
}

void Helper::onUpdate(float) {
  CheckPointController* route = CheckPointController::instance.get();
  if (!route) return;
  SceneObject& arrow = object();
  if (MConstants::isGameOver) arrow.setShown(false);
  Target = route->targetCheckPoint;
  // Drops pitch and roll but keeps the heading, so the arrow stays level when there is no target
  // to look at.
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
