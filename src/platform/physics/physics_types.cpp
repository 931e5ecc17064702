/*
 * Enters the rigid body, the colliders, the character mover and the trigger probe into the global
 * type registry through one fixed run of add calls, so that a single call makes the physics
 * component types known to it.
 */
#include "platform/core/registry.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/trigger_probe.h"

namespace qm {

void registerPhysicsTypes() {
  Registry& r = Registry::global();
  r.add<RigidBody>();
  r.add<Collider>();
  r.add<BoxCollider>();
  r.add<SphereCollider>();
  r.add<CapsuleCollider>();
  r.add<MeshCollider>();
  r.add<HeightFieldCollider>();
  r.add<CharacterMover>();
  r.add<TriggerProbe>();
}

}  // namespace qm
