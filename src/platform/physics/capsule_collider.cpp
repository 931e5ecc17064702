/*
 * Setters for a capsule's measures and axis; each stores its value first and then calls
 * shapeChanged, so that a rebuild sees the new setting.
 */
#include "platform/physics/capsule_collider.h"

#include "platform/core/reflection.h"

#include <cmath>

namespace qm {

void CapsuleCollider::setRadius(float r) {
  radius_ = positive(r, 0.5f);
  shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
  height_ = positive(h, 2.0f);
  shapeChanged();
}

void CapsuleCollider::setDirection(std::int32_t axis) {
  // Checked before anything is stored, so a rejected axis leaves the old direction and shape in
  // place.
  if (axis < 0 || axis > 2) throw DataError("direction must be 0 (X), 1 (Y) or 2 (Z)");
  direction_ = axis;
  shapeChanged();
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
  t.property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius)
      .property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight)
      .property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
}

}  // namespace qm
