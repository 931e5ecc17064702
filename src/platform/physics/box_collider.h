#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/collider.h"

namespace qm {

// A box of `size` (full edge lengths, m) around the centre.
class BoxCollider : public Collider {
  QM_COMPONENT(BoxCollider, Collider)

  ColliderShape shape() const override { return ColliderShape::Box; }
  Vec3 size() const { return size_; }
  void setSize(Vec3 s);

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace qm
