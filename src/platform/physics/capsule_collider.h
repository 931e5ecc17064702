#pragma once

#include "platform/core/component.h"
#include "platform/physics/collider.h"

#include <cstdint>

namespace qm {

// A capsule: a cylinder of `height` minus the caps, capped by half spheres of
// `radius`. `height` is the full length tip to tip (m); `direction` is the local
// axis it lies along: 0 = X, 1 = Y, 2 = Z.
class CapsuleCollider : public Collider {
  QM_COMPONENT(CapsuleCollider, Collider)

  ColliderShape shape() const override { return ColliderShape::Capsule; }
  float radius() const { return radius_; }
  void setRadius(float r);
  float height() const { return height_; }
  void setHeight(float h);
  std::int32_t direction() const { return direction_; }
  void setDirection(std::int32_t axis);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  std::int32_t direction_ = 1;
};

}  // namespace qm
