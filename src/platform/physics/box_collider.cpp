#include "platform/physics/box_collider.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

namespace qm {

void BoxCollider::setSize(Vec3 s) {
  size_ = glm::abs(s);
  shapeChanged();
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  t.inherit<Collider>().property("size", &BoxCollider::size, &BoxCollider::setSize);
}

}  // namespace qm
