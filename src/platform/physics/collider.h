#pragma once
// Colliders: the shapes physics sees. A collider belongs to the nearest active
// RigidBody on its object or the object's parents and moves with it; without one
// it is static. A trigger collider (isTrigger) is a volume: nothing bounces off it,
// and it reports bodies entering, staying in and leaving it.
//
// The shape is taken from the collider's settings and its object's world scale
// when the collider becomes active; a setter called at run time rebuilds it.

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <cmath>

namespace qm {

class RigidBody;

namespace physics_detail {
struct ColliderEntry;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh, HeightField };

// Registered for references and look-ups; only the shapes below are placed.
class Collider : public Component {
  QM_COMPONENT(Collider, Component)

  ~Collider() override = 0;

  virtual ColliderShape shape() const = 0;

  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);
  // Offset of the shape from the object's origin, in the object's local axes (m).
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c);
  // Coulomb friction coefficient; bodies use the mean of their solid colliders.
  float friction() const { return friction_; }
  void setFriction(float f);
  // Restitution 0 (no bounce) .. 1; bodies use the mean of their solid colliders.
  float bounciness() const { return bounciness_; }
  void setBounciness(float b);
  // How well tyres grip this surface, as a share of dry asphalt (1): packed snow
  // about 0.5, dirt and grass about 0.75. Only wheels read it.
  float surfaceGrip = 1.0f;

  // The body this collider moves with now; nullptr while static or inactive.
  RigidBody* attachedRigidbody() const;

  void onEnable() override;

 protected:
  // The shape's settings changed: physics rebuilds it before the next step.
  void shapeChanged();
  // A size setting: `v` when it is a finite positive number, `fallback` otherwise.
  static float positive(float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }

 private:
  friend class PhysicsWorld;
  bool isTrigger_ = false;
  Vec3 center_{0, 0, 0};
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
  physics_detail::ColliderEntry* entry_ = nullptr;
};

}  // namespace qm
