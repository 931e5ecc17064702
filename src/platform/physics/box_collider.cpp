/*
 * Stores a box's edge lengths without their sign, so (-2, 1, 3) becomes (2, 1, 3), and reports
 * each setting through shapeChanged.
 */
#include "platform/physics/box_collider.h"

#include "platform/core/reflection.h"

namespace qm {

void BoxCollider::setSize(Vec3 s) {
  size_ = glm::abs(s);
  shapeChanged();
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  t.property("size", &BoxCollider::size, &BoxCollider::setSize);
}

}  // namespace qm
