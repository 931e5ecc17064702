/*
 * Radius writes from code or scene data pass through positive(), then shapeChanged() reports the
 * new size.
 */
#include "platform/physics/sphere_collider.h"

#include "platform/core/reflection.h"

namespace qm {

void SphereCollider::setRadius(float r) {
  radius_ = positive(r, 0.5f);
  shapeChanged();
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  t.property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
}

}  // namespace qm
