/*
 * Common settings of the colliders and their link to the physics world. onEnable hands the
 * collider to the world, and entry_ tells whether the world holds it. While entry_ is null,
 * setters only store their values and there is no attached body; otherwise shapeChanged passes
 * each change on.
 */
#include "platform/physics/collider.h"

#include "platform/core/reflection.h"
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

namespace qm {

Collider::~Collider() = default;

void Collider::shapeChanged() {
  if (entry_) engine().system<PhysicsWorld>().colliderChanged(*this);
}

void Collider::setTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  shapeChanged();
}

void Collider::setCenter(Vec3 c) {
  if (c == center_) return;
  center_ = c;
  shapeChanged();
}

void Collider::setFriction(float f) {
  // NaN and infinity fall back to the default 0.6, while a finite negative value becomes 0.
  friction_ = std::isfinite(f) ? std::max(f, 0.0f) : 0.6f;
  shapeChanged();
}

void Collider::setBounciness(float b) {
  bounciness_ = std::isfinite(b) ? std::clamp(b, 0.0f, 1.0f) : 0.0f;
  shapeChanged();
}

RigidBody* Collider::attachedRigidbody() const {
  if (!entry_) return nullptr;
  return engine().system<PhysicsWorld>().bodyOf(*this);
}

void Collider::onEnable() { engine().system<PhysicsWorld>().addCollider(*this); }

void Collider::reflect(TypeBuilder<Collider>& t) {
  t.property("isTrigger", &Collider::isTrigger, &Collider::setTrigger)
      .property("center", &Collider::center, &Collider::setCenter)
      .property("friction", &Collider::friction, &Collider::setFriction)
      .property("bounciness", &Collider::bounciness, &Collider::setBounciness)
      .field("surfaceGrip", &Collider::surfaceGrip);
}

}  // namespace qm
