#pragma once
// A raycast wheel: a suspension strut that casts a ray down from its object
// along the body's down axis, pushes the body up with a spring and damper, and
// grips the ground with a friction limit. A vehicle controller drives its wheels
// (torques, brakes, steering); a wheel under a body without a controller (a
// trailer) simulates itself, rolling freely.
//
// The ray ignores trigger volumes and the wheel's own body. Units: m, kg, N,
// N m, degrees for angles.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <vector>

namespace qm {

class BodyPush;
class Collider;
class RigidBody;
struct RaycastHit;
struct RayQuery;

// The wheel's ground contact after the last physics step.
struct WheelHit {
  Vec3 point{0, 0, 0};        // where the tyre touches the ground (world)
  Vec3 normal{0, 1, 0};       // ground normal
  Vec3 forwardDir{0, 0, 1};   // rolling direction along the ground
  Vec3 sidewaysDir{1, 0, 0};  // across it, to the right
  float force = 0;            // suspension load (N)
  // Longitudinal slip: (tyre surface speed - ground speed) / the larger speed,
  // -1 for a locked wheel sliding, +1 for one spinning on the spot, 0 rolling.
  float forwardSlip = 0;
  // Lateral slip: the slip angle as a share of 90 degrees, signed (right +).
  float sidewaysSlip = 0;
  bool sliding = false;          // the tyre slid sideways in the last step
  Collider* collider = nullptr;  // what it stands on
};

class WheelCollider : public Component {
  QM_COMPONENT(WheelCollider, Component)

  // --- configuration ---------------------------------------------------------------
  Vec3 center{0, 0, 0};            // strut top in the object's local space (m)
  float radius = 0.5f;             // m
  float wheelMass = 40;            // kg, for the spin of a free wheel
  float suspensionDistance = 0.3f;  // travel (m) from fully extended to bump stop
  // Spring rate (N/m) and damper (N s/m); 0 takes them from the body's mass: the
  // spring holds the wheel's share of the weight at half travel, the damper is a
  // third of critical.
  float suspensionSpring = 0;
  float suspensionDamper = 0;
  // Most force the strut gives (N); 0 takes three times the wheel's share of the
  // body's weight.
  float maxSuspensionForce = 0;
  // Damping ratio of the automatic damper (suspensionDamper 0): 1 is critical.
  float dampingRatio = 0.3335f;
  float forwardGrip = 1.0f;         // friction coefficient along the wheel
  float sidewaysGrip = 1.0f;        // and across it (both times the ground's surfaceGrip)
  // Grip lost per unit of load above the wheel's static share (a tyre pressed twice
  // as hard grips 1 - loadSensitivity times as well per newton), so moving load
  // across the axles costs grip. 0: grip does not depend on load.
  float loadSensitivity = 0;
  // Slip angle (degrees) at which the tyre gives its full sideways grip; below it
  // the force grows with the slip, as a tyre's does. Such a tyre keeps its
  // sideways grip first and drives or brakes with what is left of its friction
  // ellipse, and slides and scrubs as the two fields below say.
  // 0: the rigid tyre, which holds its line up to the friction ellipse and past it
  // loses grip both ways together (slideGrip and slideScrub do not apply).
  float peakSlipAngle = 0;
  // Share of the grip a tyre keeps while it slides sideways (back to full grip as
  // soon as it holds again).
  float slideGrip = 1.0f;
  // Share of its grip a sideways-sliding tyre spends scrubbing along its rolling
  // direction: asking a tyre to turn harder than it can slows the vehicle.
  float slideScrub = 0;
  float rollingResistance = 0.015f;  // share of the load that resists rolling
  bool steer = false;      // turned by the steering
  bool power = false;      // driven by the engine
  bool handbrake = false;  // held by the handbrake
  Ref<SceneObject> visual;  // the wheel model, placed at the hub and spun

  // --- inputs (the vehicle controller writes them every step) ----------------------
  float motorTorque = 0;  // N m, forward positive
  float brakeTorque = 0;  // N m, >= 0
  float steerAngle = 0;   // degrees, right positive

  // --- state -------------------------------------------------------------------------
  bool isGrounded() const { return grounded_; }
  const WheelHit& groundHit() const { return hit_; }
  // The contact of the last step; false (and a zeroed hit) in the air.
  bool getGroundHit(WheelHit& hit) const {
    hit = hit_;
    return grounded_;
  }
  float rpm() const { return rpm_; }                  // revolutions per minute, forward +
  float angularVelocity() const { return omega_; }    // rad/s
  float compression() const { return compression_; }  // m, 0 fully extended
  float suspensionForce() const { return hit_.force; }
  Vec3 hubPosition() const { return hub_; }

  void onFixedUpdate(float dt) override;
  void onDisable() override;

  // Set by a vehicle controller while it drives this wheel.
  void setDriven(bool on) { driven_ = on; }
  bool driven() const { return driven_; }

  // One step of a set of wheels on one body: suspension, then friction solved
  // together over all grounded wheels. `weightShare` is the body's weight per wheel.
  static void simulate(std::vector<WheelCollider*>& wheels, RigidBody& body, float dt);
  // The same through a push the caller holds (and finishes) for the body.
  static void simulate(std::vector<WheelCollider*>& wheels, BodyPush& push, float dt);

 private:
  // The strut's ray along the body's down axis (sets up_), the ray cast and its
  // result taken as the strut's state (g: gravity's magnitude).
  RayQuery groundRay(const Quat& bodyRot);
  void sense(RigidBody& body, const Quat& bodyRot, float g, float dt, float weightShare);
  void land(const RayQuery& ray, bool grounded, const RaycastHit& hit, const RigidBody& body, float g, float dt,
            float weightShare);
  // `body` carries the wheel (the one found above it when null).
  void placeVisual(float dt, const RigidBody* body = nullptr);

  bool driven_ = false;
  bool grounded_ = false;
  WheelHit hit_;
  float compression_ = 0;
  float lastCompression_ = -1;
  float omega_ = 0;
  float rpm_ = 0;
  float spin_ = 0;  // degrees
  Vec3 hub_{0, 0, 0};
  Vec3 up_{0, 1, 0};
  // Solver scratch.
  float longImpulse_ = 0, latImpulse_ = 0, brakeImpulse_ = 0;
  float driveImpulse_ = 0, maxImpulse_ = 0, brakeLimit_ = 0;
  float invF_ = 0, invS_ = 0;  // inverse mass at the contact, forward and sideways
  bool saturated_ = false;     // the tyre's force reached its friction ellipse
  bool sliding_ = false;       // sideways beyond its grip (kept from the last step)
  float surface_ = 1;          // the ground's surfaceGrip
};

}  // namespace qm
