#pragma once

#include "platform/core/component.h"
#include "platform/physics/collider.h"

namespace qm {

// A sphere of `radius` around the centre.
class SphereCollider : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  float radius() const { return radius_; }  // m
  void setRadius(float r);
  static void reflect(TypeBuilder<SphereCollider>& t);

 private:
  float radius_ = 0.5f;
};

}  // namespace qm
