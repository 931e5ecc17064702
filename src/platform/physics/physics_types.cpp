#include "platform/core/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/trigger_probe.h"

namespace qm {

void registerPhysicsTypes() {
  Registry& r = Registry::global();
  r.add<RigidBody>("RigidBody");
  r.add<Collider>("Collider");
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
  r.add<CapsuleCollider>("CapsuleCollider");
  r.add<MeshCollider>("MeshCollider");
  r.add<HeightFieldCollider>("HeightFieldCollider");
  r.add<CharacterMover>("CharacterMover");
  r.add<TriggerProbe>("TriggerProbe");
}

}  // namespace qm
