#pragma once
// A character mover: a capsule moved by code through a displacement, sliding
// along what it meets instead of passing through it. It is not itself a collider
// (bodies and triggers do not see it); it collides with every solid collider.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <cstdint>

namespace qm {

// Sides of the capsule that touched something during the last move (bit mask).
enum CharacterCollision : std::int32_t {
  kCharacterNone = 0,
  kCharacterSides = 1,
  kCharacterAbove = 2,
  kCharacterBelow = 4,
};

class CharacterMover : public Component {
  QM_COMPONENT(CharacterMover, Component)

  float radius = 0.4f;          // m
  float height = 1.8f;          // m, tip to tip; at least 2 x radius
  Vec3 center{0, 0.9f, 0};      // capsule centre in the object's local space (m)
  float skinWidth = 0.02f;      // gap kept to surfaces (m)
  float slopeLimit = 45.0f;     // steepest ground (degrees) that counts as below

  // Moves the object by `displacement` (world, m), sliding along surfaces; up to
  // four slides per call. Returns the CharacterCollision mask of this move.
  std::int32_t Move(Vec3 displacement);
  bool isGrounded() const { return (flags_ & kCharacterBelow) != 0; }
  std::int32_t collisionFlags() const { return flags_; }

 private:
  std::int32_t flags_ = kCharacterNone;
};

}  // namespace qm
