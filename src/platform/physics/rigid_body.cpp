/*
 * Keeps a body's settings and passes forces, velocity writes and queries on to the PhysicsWorld.
 * Setters store a value that differs from the old one and report it through configChanged. entry_
 * decides the path: while it is set, velocity writes and forces go to the world; while it is null,
 * velocity writes land in the mirrors and forces are dropped.
 */
#include "platform/physics/rigid_body.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_world.h"

#include <cmath>

namespace qm {

namespace {
PhysicsWorld& worldOf(const Component& c) { return c.engine().system<PhysicsWorld>(); }
// Catches NaN and infinity before std::max, which would hand a NaN first argument straight back.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

// Without an entry_ nothing is reported and the value just waits in its field. Mass and centre of
// mass setters pass true, the others false.
void RigidBody::configChanged(bool structural) {
  if (entry_) worldOf(*this).bodyChanged(*this, structural);
}

// A mass of 0 or -5 becomes 0.0001 and NaN becomes 1, so the stored mass stays above zero.
void RigidBody::setMass(float kg) {
  const float m = std::max(finiteOr(kg, 1.0f), 1e-4f);
  if (m == mass_) return;
  mass_ = m;
  configChanged(true);
}

void RigidBody::setDrag(float d) {
  const float v = std::max(finiteOr(d, 0.0f), 0.0f);
  if (v == drag_) return;
  drag_ = v;
  configChanged(false);
}

void RigidBody::setAngularDrag(float d) {
  const float v = std::max(finiteOr(d, 0.0f), 0.0f);
  if (v == angularDrag_) return;
  angularDrag_ = v;
  configChanged(false);
}

void RigidBody::setUseGravity(bool on) {
  if (on == useGravity_) return;
  useGravity_ = on;
  configChanged(false);
}

void RigidBody::setKinematic(bool on) {
  if (on == kinematic_) return;
  kinematic_ = on;
  // Both mirrors are cleared before configChanged, so the world hears of the switch with them
  // already at zero. Switching off clears them too.
  velocity_ = Vec3(0);
  angularVelocity_ = Vec3(0);
  configChanged(false);
}

void RigidBody::setConstraints(std::int32_t mask) {
  // Bits outside kFreezeAll go before the comparison, so a mask that differs only in those reports
  // no change.
  const std::int32_t m = mask & kFreezeAll;
  if (m == constraints_) return;
  constraints_ = m;
  configChanged(false);
}

void RigidBody::setCenterOfMass(Vec3 local) {
  if (local == centerOfMass_) return;
  centerOfMass_ = local;
  configChanged(true);
}

void RigidBody::setAutomaticCenterOfMass(bool on) {
  if (on == autoCenterOfMass_) return;
  autoCenterOfMass_ = on;
  configChanged(true);
}

void RigidBody::setSleepAllowed(bool on) {
  if (on == sleepAllowed_) return;
  sleepAllowed_ = on;
  configChanged(false);
}

Vec3 RigidBody::velocity() const { return velocity_; }
Vec3 RigidBody::angularVelocity() const { return angularVelocity_; }

void RigidBody::setVelocity(Vec3 v) {
  if (entry_) worldOf(*this).setVelocity(*this, v);
  else velocity_ = v;
}

void RigidBody::setAngularVelocity(Vec3 w) {
  if (entry_) worldOf(*this).setAngularVelocity(*this, w);
  else angularVelocity_ = w;
}

Vec3 RigidBody::worldCenterOfMass() const { return worldOf(*this).worldCenterOfMass(*this); }

Vec3 RigidBody::pointVelocity(Vec3 worldPoint) const {
  // Without an entry_ the linear velocity stands for every point, with no share from rotation.
  if (!entry_) return velocity_;
  return worldOf(*this).pointVelocity(*this, worldPoint);
}

float RigidBody::inverseMassAt(Vec3 worldPoint, Vec3 direction) const {
  if (!entry_) return 0;
  return worldOf(*this).inverseMassAt(*this, worldPoint, direction);
}

bool RigidBody::isSleeping() const { return entry_ && worldOf(*this).isSleeping(*this); }

void RigidBody::wakeUp() {
  if (entry_) worldOf(*this).wakeUp(*this);
}

void RigidBody::addForce(Vec3 f, ForceMode mode) {
  if (entry_) worldOf(*this).addForce(*this, f, mode);
}

void RigidBody::addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode) {
  if (entry_) worldOf(*this).addForceAtPosition(*this, f, worldPoint, mode);
}

void RigidBody::addTorque(Vec3 t, ForceMode mode) {
  if (entry_) worldOf(*this).addTorque(*this, t, mode);
}

void RigidBody::addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier, ForceMode mode) {
  if (!entry_ || kinematic_) return;
  const Vec3 com = worldCenterOfMass();
  const float distance = glm::length(com - center);
  float falloff = 1.0f;
  // With radius 10 and the body 4 m away, falloff is 0.6, so a force of 500 pushes with 300.
  // Distance is taken from the true centre, not the lowered point.
  if (radius > 0) {
    if (distance > radius) return;
    falloff = 1.0f - distance / radius;
  }
  // A body 4 m along X at the centre's height, with a modifier of 3, gives (4, 3, 0), normalised
  // to (0.8, 0.6, 0).
  Vec3 dir = com - (center - Vec3(0, upwardsModifier, 0));
  const float len = glm::length(dir);
  // A centre of mass on the lowered point leaves no direction to normalise, so the push goes
  // straight up.
  dir = len > 1e-6f ? dir / len : Vec3(0, 1, 0);
  addForce(dir * (force * falloff), mode);
}

void RigidBody::AddExplosionForce(float force, Vec3 center, float radius, float upwardsModifier, bool impulse) {
  addExplosionForce(force, center, radius, upwardsModifier, impulse ? ForceMode::Impulse : ForceMode::Force);
}

void RigidBody::onEnable() { engine().system<PhysicsWorld>().addBody(*this); }

// Registered as properties so that writes pass through the setters, with their limits and change
// reports.
void RigidBody::reflect(TypeBuilder<RigidBody>& t) {
  t.property("mass", &RigidBody::mass, &RigidBody::setMass)
      .property("drag", &RigidBody::drag, &RigidBody::setDrag)
      .property("angularDrag", &RigidBody::angularDrag, &RigidBody::setAngularDrag)
      .property("useGravity", &RigidBody::useGravity, &RigidBody::setUseGravity)
      .property("isKinematic", &RigidBody::isKinematic, &RigidBody::setKinematic)
      .property("constraints", &RigidBody::constraints, &RigidBody::setConstraints)
      .property("automaticCenterOfMass", &RigidBody::automaticCenterOfMass, &RigidBody::setAutomaticCenterOfMass)
      .property("centerOfMass", &RigidBody::centerOfMass, &RigidBody::setCenterOfMass)
      .property("sleepAllowed", &RigidBody::sleepAllowed, &RigidBody::setSleepAllowed)
      .property("velocity", &RigidBody::velocity, &RigidBody::setVelocity)
      .property("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity)
      .op("AddExplosionForce", &RigidBody::AddExplosionForce)
      .op("WakeUp", &RigidBody::wakeUp);
}

}  // namespace qm
