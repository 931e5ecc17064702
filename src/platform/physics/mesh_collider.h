#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/collider.h"

#include <cstdint>
#include <vector>

namespace qm {

// A static triangle mesh: `vertices` in the object's local space (m) and
// `triangles`, three vertex indices per triangle. On a rigid body it is ignored
// (with a warning): moving bodies use boxes, spheres and capsules.
class MeshCollider : public Collider {
  QM_COMPONENT(MeshCollider, Collider)

  ColliderShape shape() const override { return ColliderShape::Mesh; }
  const std::vector<Vec3>& vertices() const { return vertices_; }
  void setVertices(const std::vector<Vec3>& v);
  const std::vector<std::int32_t>& triangles() const { return triangles_; }
  void setTriangles(const std::vector<std::int32_t>& t);

 private:
  std::vector<Vec3> vertices_;
  std::vector<std::int32_t> triangles_;
};

}  // namespace qm
