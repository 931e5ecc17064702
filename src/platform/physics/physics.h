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

class Collider;
class RigidBody;

// Casts a ray from `origin` along `direction` (need not be unit) up to
// `maxDistance` metres; true and the closest hit when it meets a collider.
bool raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit = nullptr,
             const QueryFilter& filter = {});
// The same from `start` to `end`.
bool lineCast(Engine& engine, Vec3 start, Vec3 end, RaycastHit* hit = nullptr, const QueryFilter& filter = {});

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
  // Sweeps a capsule (radius, full height, upright in world space) from `from` to
  // `to` (its centre); true with the fraction of the way and the surface normal at
  // the first solid hit. Trigger volumes and `ignoreBody` are skipped.
  bool sweepCapsule(float radius, float height, Vec3 from, Vec3 to, float& fraction, Vec3& normal,
                    const RigidBody* ignoreBody);
  Vec3 gravity() const;
  void setGravity(Vec3 g);
  PhysicsStats stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Registers the physics component types (idempotent).
void registerPhysicsTypes();

}  // namespace qm
