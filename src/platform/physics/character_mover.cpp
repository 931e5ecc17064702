/*
 * Moves an upright capsule by repeated sweeps: each hit ends that leg short of the surface, and
 * the rest of the way is turned along the surface for the next sweep. The object is placed once,
 * after the last sweep. The sides touched are gathered in flags_, which isGrounded reads until the
 * next Move clears it.
 */
#include "platform/physics/character_mover.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::int32_t CharacterMover::Move(Vec3 displacement) {
  flags_ = kCharacterNone;
  SceneObject& o = object();
  PhysicsWorld& world = engine().system<PhysicsWorld>();
  const RigidBody* own = o.getComponentInParent<RigidBody>();
  const Vec3 offset = o.rotation() * center;
  Vec3 pos = o.position() + offset;
  Vec3 remaining = displacement;
  const float cosSlope = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 89.0f)));
  const float h = std::max(height, 2 * radius);
  for (int slide = 0; slide < 4; ++slide) {
    const float len = glm::length(remaining);
    // The negated test also ends the loop on a NaN length, and it keeps the divisions by len below
    // away from zero.
    if (!(len > 1e-6f)) break;
    float fraction = 1;
    Vec3 normal(0, 1, 0);
    if (!world.sweepCapsule(radius, h, pos, pos + remaining, fraction, normal, own)) {
      pos += remaining;
      break;
    }
    // Stop short of the surface by the skin, then slide along it.
    const float travel = std::max(0.0f, fraction * len - skinWidth);
    pos += remaining * (travel / len);
    if (normal.y >= cosSlope) flags_ |= kCharacterBelow;
    else if (normal.y <= -cosSlope) flags_ |= kCharacterAbove;
    else flags_ |= kCharacterSides;
    remaining *= 1.0f - travel / len;
    // Takes out the part that runs into the surface: (3, -4, 0) against the normal (0, 1, 0) has a
    // dot product of -4 and leaves (3, 0, 0).
    remaining -= normal * glm::dot(remaining, normal);
  }
  o.setPosition(pos - offset);
  return flags_;
}

void CharacterMover::reflect(TypeBuilder<CharacterMover>& t) {
  t.field("radius", &CharacterMover::radius)
      .field("height", &CharacterMover::height)
      .field("center", &CharacterMover::center)
      .field("skinWidth", &CharacterMover::skinWidth)
      .field("slopeLimit", &CharacterMover::slopeLimit)
      .op("Move", &CharacterMover::Move)
      .op("isGrounded", &CharacterMover::isGrounded);
}

}  // namespace qm
