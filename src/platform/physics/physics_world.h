#pragma once
// The physics world of the running scene, and the queries components make.
//
// One world per scene: it is made on first use, stepped once per engine physics
// step (0.02 s) after every onFixedUpdate, and made anew when the scene changes.
// Each step:
//   1. bodies whose objects code moved are teleported, kinematic bodies follow
//      their objects, static colliders that moved follow theirs;
//   2. the world advances by one step;
//   3. dynamic bodies write their pose into their objects;
//   4. trigger and collision events are delivered (see below).
//
// Events. A trigger pair (a trigger collider and any other collider, at least
// one of them on a rigid body) sends onTriggerEnter in the step in which the
// shapes start to overlap, onTriggerStay in every later step while they do, and
// onTriggerExit in the step they part, or as soon as one side is hidden,
// destroyed or disabled. A solid pair (at least one side a non-kinematic body)
// sends onCollisionEnter in the step the shapes first touch. Each event goes to
// the active components of both colliders' objects, and of the objects of their
// rigid bodies where those differ, once per pair of colliders per step. Within a
// step pairs are delivered in the order in which their colliders became active.
//
// Determinism: the same scene, inputs and seed give bit-identical poses and
// events in every run; nothing here reads a clock.

#include "platform/core/engine.h"
#include "platform/physics/collision.h"

#include <cstddef>
#include <memory>

namespace qm {

class Digest;

class Collider;
class RigidBody;

// Casts a ray from `origin` along `direction` (need not be unit) up to
// `maxDistance` metres; true and the closest hit when it meets a collider.
bool raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit = nullptr,
             const QueryFilter& filter = {});
// The same from `start` to `end`.
bool lineCast(Engine& engine, Vec3 start, Vec3 end, RaycastHit* hit = nullptr, const QueryFilter& filter = {});

// One ray of a batch: from `origin` along `direction` (need not be unit) up to
// `maxDistance` metres.
struct RayQuery {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, -1, 0};
  float maxDistance = 0;
};

// World gravity (m/s^2), (0, -9.81, 0) unless set.
Vec3 gravity(Engine& engine);
void setGravity(Engine& engine, Vec3 g);

// Counts for tests and benchmarks.
struct PhysicsStats {
  std::size_t bodies = 0;           // simulated rigid bodies
  std::size_t staticColliders = 0;  // colliders without a body (triggers included)
  std::size_t triggerPairs = 0;     // trigger pairs overlapping after the last step
  std::size_t contactPairs = 0;     // solid pairs touching after the last step
  std::uint64_t steps = 0;          // steps of the current world
};

namespace physics_detail {
struct BodyEntry;
struct ColliderEntry;
}  // namespace physics_detail

class PhysicsWorld;

// One body read and pushed many times within a physics step by one solver (the
// wheels' suspension and tyres). Gives the same results as the body's own
// pointVelocity, inverseMassAt and addForceAtPosition(..., Impulse), without their
// look-ups on every call: the body is found (and a teleport applied) on first use,
// and its velocities are worked on here, with the simulation's own arithmetic.
// They go back to the body, which wakes, when `done` is called (or the push goes).
// Nothing else may move, push or read the body's velocity meanwhile.
class BodyPush {
 public:
  explicit BodyPush(RigidBody& body);
  ~BodyPush() { done(); }
  BodyPush(const BodyPush&) = delete;
  BodyPush& operator=(const BodyPush&) = delete;

  RigidBody& body() const { return body_; }
  // The body's object was moved by code since the body last saw it: the first read
  // or push teleports the body there.
  bool movePending() const;

  Vec3 pointVelocity(Vec3 worldPoint) {
    if (!found_) find();
    if (!live_) return parkedVelocity_;
    return linear_ + cross(angular_, worldPoint - com_);
  }
  float inverseMassAt(Vec3 worldPoint, Vec3 direction);
  void addImpulseAtPosition(Vec3 impulse, Vec3 worldPoint) {
    if (!found_) find();
    if (!live_ || kinematic_) return;
    pushed_ = true;
    if (inverseMass_ == 0.0f) return;
    const Vec3 j = impulse * linearFactor_;
    linear_ += j * inverseMass_;
    const Vec3 torque = cross(worldPoint - com_, j);
    const Vec3 turn((inverseInertia_[0].x * torque.x + inverseInertia_[0].y * torque.y) + inverseInertia_[0].z * torque.z,
                    (inverseInertia_[1].x * torque.x + inverseInertia_[1].y * torque.y) + inverseInertia_[1].z * torque.z,
                    (inverseInertia_[2].x * torque.x + inverseInertia_[2].y * torque.y) + inverseInertia_[2].z * torque.z);
    angular_ += turn * angularFactor_;
  }
  void done();

 private:
  // a x b, term by term as the simulation forms it.
  static Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  }
  void find();

  RigidBody& body_;
  PhysicsWorld* world_ = nullptr;
  physics_detail::BodyEntry* entry_ = nullptr;
  bool found_ = false;
  bool live_ = false;
  bool kinematic_ = false;
  bool pushed_ = false;
  Vec3 parkedVelocity_{0, 0, 0};  // the answer while the body is not simulated
  Vec3 linear_{0, 0, 0}, angular_{0, 0, 0};
  Vec3 com_{0, 0, 0};
  Vec3 linearFactor_{1, 1, 1}, angularFactor_{1, 1, 1};
  Vec3 inverseInertia_[3];  // rows, world axes
  float inverseMass_ = 0;
};

// The engine system behind the components (Engine::system<PhysicsWorld>()).
class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void fixedStep(double dt) override;
  void endFrame() override;
  void sceneUnloading() override;
  void componentInactive(Component& c) override;

  // --- from the components -------------------------------------------------------
  void addCollider(Collider& c);
  void colliderChanged(Collider& c);
  void addBody(RigidBody& b);
  // A change of mass, centre of mass or kinematic switch (structural), or of drag,
  // gravity, constraints or sleeping (not structural).
  void bodyChanged(RigidBody& b, bool structural);
  RigidBody* bodyOf(const Collider& c);

  void setVelocity(RigidBody& b, Vec3 v);
  void setAngularVelocity(RigidBody& b, Vec3 w);
  Vec3 worldCenterOfMass(const RigidBody& b);
  Vec3 pointVelocity(const RigidBody& b, Vec3 p);
  float inverseMassAt(const RigidBody& b, Vec3 p, Vec3 dir);
  bool isSleeping(const RigidBody& b);
  void wakeUp(RigidBody& b);
  void addForce(RigidBody& b, Vec3 f, ForceMode mode);
  void addForceAtPosition(RigidBody& b, Vec3 f, Vec3 p, ForceMode mode);
  void addTorque(RigidBody& b, Vec3 t, ForceMode mode);

  // --- queries ---------------------------------------------------------------------
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, const QueryFilter& filter);
  // Several rays with one filter, each with the result raycast gives it: found[i]
  // and, when found, hits[i] (left as it was otherwise). Cheaper than one call per
  // ray when the rays lie close together (a vehicle's wheels).
  void raycastBatch(const RayQuery* rays, std::size_t count, RaycastHit* hits, bool* found,
                    const QueryFilter& filter);
  // Sweeps a capsule (radius, full height, upright in world space) from `from` to
  // `to` (its centre); true with the fraction of the way and the surface normal at
  // the first solid hit. Trigger volumes and `ignoreBody` are skipped.
  bool sweepCapsule(float radius, float height, Vec3 from, Vec3 to, float& fraction, Vec3& normal,
                    const RigidBody* ignoreBody);
  Vec3 gravity() const;
  void setGravity(Vec3 g);
  PhysicsStats stats() const;
  // Adds every simulated body's pose and velocities, in the order the bodies were
  // made, to `digest` (replays compare runs with it).
  void addStateTo(Digest& digest) const;

 private:
  friend class BodyPush;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Registers the physics component types (idempotent).
void registerPhysicsTypes();

}  // namespace qm
