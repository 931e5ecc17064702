#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"

#include <cstdint>
#include <vector>

namespace qm {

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
