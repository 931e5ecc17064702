#include "platform/physics/sphere_collider.h"

#include <cmath>

namespace qm {

namespace {

float positive(float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }
}  // namespace

void SphereCollider::setRadius(float r) {
  radius_ = positive(r, 0.5f);
  shapeChanged();
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  t.inherit<Collider>().property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
}

}  // namespace qm
