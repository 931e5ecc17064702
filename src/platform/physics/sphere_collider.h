#pragma once

#include "platform/core/component.h"
#include "platform/physics/collider.h"

namespace qm {

// A sphere of `radius` around the centre.
class SphereCollider : public Collider {
  QM_COMPONENT(SphereCollider, Collider)

  ColliderShape shape() const override { return ColliderShape::Sphere; }
  float radius() const { return radius_; }  // m
  void setRadius(float r);

 private:
  float radius_ = 0.5f;
};

}  // namespace qm
