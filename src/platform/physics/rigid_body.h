#pragma once
// A rigid body: makes its object (with the colliders on it and on its children
// that have no body of their own) move under gravity, forces and contacts.
//
// The physics step writes the body's pose into its object's transform. Moving the
// object from code (setPosition, setRotation) teleports the body; its velocity is
// kept. A kinematic body is moved only by code: it pushes others and reports
// triggers but is not pushed itself, and switching to kinematic stops it dead.
//
// Units: kg, m, s; velocities in world space (m/s, rad/s).

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/physics/collision.h"

#include <cstdint>

namespace qm {

namespace physics_detail {
struct BodyEntry;
}

class RigidBody : public Component {
  QM_COMPONENT(RigidBody, Component)

  // --- configuration (scene data) -------------------------------------------------
  float mass() const { return mass_; }  // kg, > 0
  void setMass(float kg);
  // Linear drag (1/s): each step the velocity is divided by (1 + drag * dt).
  float drag() const { return drag_; }
  void setDrag(float d);
  // The same for the angular velocity.
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  bool isKinematic() const { return kinematic_; }
  // On: the body stops dead and holds where it is (or wherever code puts it).
  // Off: it moves again from rest.
  void setKinematic(bool on);
  // Bit mask of RigidBodyConstraints (2 position X, 4 position Y, 8 position Z,
  // 16 rotation X, 32 rotation Y, 64 rotation Z), world axes.
  std::int32_t constraints() const { return constraints_; }
  void setConstraints(std::int32_t mask);
  // Centre of mass in the object's local axes (m). Taken from the solid colliders
  // (volume-weighted) while automaticCenterOfMass is set.
  Vec3 centerOfMass() const { return centerOfMass_; }
  void setCenterOfMass(Vec3 local);
  bool automaticCenterOfMass() const { return autoCenterOfMass_; }
  void setAutomaticCenterOfMass(bool on);
  // Whether the body may fall asleep when it comes to rest.
  bool sleepAllowed() const { return sleepAllowed_; }
  void setSleepAllowed(bool on);

  // --- state ----------------------------------------------------------------------
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // rad/s
  void setAngularVelocity(Vec3 w);
  Vec3 worldCenterOfMass() const;
  // Velocity of the body's material at a world point (m/s).
  Vec3 pointVelocity(Vec3 worldPoint) const;
  // 1 / (effective mass) of the body at a world point along a unit direction
  // (1/kg): the velocity change there per newton-second pushed along it.
  float inverseMassAt(Vec3 worldPoint, Vec3 direction) const;
  bool isSleeping() const;
  void wakeUp();
  // Simulated now (active, in the physics world).
  bool isSimulated() const { return entry_ != nullptr; }

  // --- forces -----------------------------------------------------------------------
  // Kinematic or inactive bodies ignore them.
  void addForce(Vec3 f, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 t, ForceMode mode = ForceMode::Force);
  // Pushes the body away from `center`. The push is `force` at the centre and
  // falls off linearly to 0 at `radius` (a radius of 0 gives the full force at
  // any distance); a body whose centre of mass is farther than `radius` is not
  // touched. The direction is taken from a point `upwardsModifier` metres below
  // the centre, which lifts what it throws. Applied at the centre of mass.
  void addExplosionForce(float force, Vec3 center, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // Scene-data and console forms.
  void AddExplosionForce(float force, Vec3 center, float radius, float upwardsModifier, bool impulse);

  void onEnable() override;

 private:
  friend class PhysicsWorld;
  friend class BodyPush;
  void configChanged(bool structural);

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool kinematic_ = false;
  std::int32_t constraints_ = 0;
  Vec3 centerOfMass_{0, 0, 0};
  bool autoCenterOfMass_ = true;
  bool sleepAllowed_ = true;

  // Mirrors of the simulated state, kept after each step so that reads are cheap
  // and still answer while the body is not simulated.
  Vec3 velocity_{0, 0, 0};
  Vec3 angularVelocity_{0, 0, 0};
  physics_detail::BodyEntry* entry_ = nullptr;
};

}  // namespace qm
