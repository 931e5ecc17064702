/*
 * Sets off the whole explosion in one call: the effect appears, loose parts are pushed away from
 * this object's position, and the remaining parts are hidden.
 */
#include "missions/ExplosionController.h"

#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"

namespace qm {

void ExplosionController::reflect(TypeBuilder<ExplosionController>& t) {
  t.field("partsToDeactive", &ExplosionController::partsToDeactive)
      .field("partsToExplode", &ExplosionController::partsToExplode)
      .field("particle", &ExplosionController::particle)
      .op("Explode", &ExplosionController::Explode);
}

void ExplosionController::Explode() {
  if (particle) {
    particle->setParent(nullptr, true);
    particle->setShown(true);
  }
  const Vec3 centre = object().position();
  for (auto& part : partsToExplode) {
    if (!part) continue;
    part->setParent(nullptr, true);
    // A part without a rigid body is still detached, but gets no push.
    if (auto* body = part->getComponent<RigidBody>())
      body->addExplosionForce(kForce, centre, kRadius, kUpwards, ForceMode::Impulse);
  }
  // By now the effect and the thrown parts have no parent, so none of them hangs below an object
  // hidden here.
  for (auto& part : partsToDeactive) {
    if (part) part->setShown(false);
  }
}

}  // namespace qm
