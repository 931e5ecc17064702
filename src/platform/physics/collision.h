#pragma once
// What physics tells components: contacts of a collision, hits of a line cast, and
// the modes in which forces are applied. Units: metres, seconds, kilograms,
// newtons; directions are unit vectors in world space.

#include "platform/core/math.h"

#include <cstdint>
#include <vector>

namespace qm {

class Collider;
class RigidBody;
class SceneObject;

// How RigidBody::addForce and friends interpret their vector.
enum class ForceMode {
  Force,           // newtons, applied over the next physics step (uses the mass)
  Impulse,         // newton-seconds, applied at once (uses the mass)
  VelocityChange,  // metres per second, applied at once (ignores the mass)
  Acceleration,    // metres per second squared, over the next step (ignores the mass)
};

// Movement constraints of a rigid body, as a bit mask (world axes).
enum RigidBodyConstraints : std::int32_t {
  kFreezeNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 2 | 4 | 8,
  kFreezeRotation = 16 | 32 | 64,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

// One point of contact, seen from the collider that receives the event.
struct ContactPoint {
  Vec3 point{0, 0, 0};   // world position, midway between the two surfaces
  Vec3 normal{0, 1, 0};  // points from the other collider towards this one
  float separation = 0;  // metres; negative while the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// A collision as onCollisionEnter receives it: the other side, and how hard.
struct Collision {
  Collider* collider = nullptr;       // the other collider
  RigidBody* rigidbody = nullptr;     // the other collider's body; nullptr for a static one
  Collider* thisCollider = nullptr;   // the receiving side's collider
  // Velocity of the other body minus that of this one, before the step (m/s).
  Vec3 relativeVelocity{0, 0, 0};
  // Total impulse the contact gave this side in the step (N s), along the normals.
  Vec3 impulse{0, 0, 0};
  std::vector<ContactPoint> contacts;

  // The other collider's object.
  SceneObject& object() const;
};

// The first thing a line cast met.
struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};
  float distance = 0;  // metres from the start
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;  // nullptr for a static collider
};

// What a query looks at.
struct QueryFilter {
  std::uint32_t layerMask = 0xffffffffu;  // bit n: colliders on objects of layer n
  bool hitTriggers = false;               // trigger volumes are skipped unless set
  const RigidBody* ignoreBody = nullptr;  // colliders of this body are skipped
  bool staticOnly = false;                // only colliders without a body (ground, buildings, hills)
};

}  // namespace qm
