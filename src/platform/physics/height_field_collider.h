#pragma once

#include "platform/core/component.h"
#include "platform/physics/collider.h"

#include <cstdint>
#include <vector>

namespace qm {

// A static height field over the object's local X-Z plane, starting at the
// object's origin (plus centre): `columns` x `rows` samples (at least 2 x 2),
// `spacing` metres apart along X and Z, heights in metres (row after row, X
// fastest). Ignored on a rigid body, like a mesh.
class HeightFieldCollider : public Collider {
  QM_COMPONENT(HeightFieldCollider, Collider)

  ColliderShape shape() const override { return ColliderShape::HeightField; }
  std::int32_t columns() const { return columns_; }
  void setColumns(std::int32_t n);
  std::int32_t rows() const { return rows_; }
  void setRows(std::int32_t n);
  float spacing() const { return spacing_; }
  void setSpacing(float s);
  const std::vector<float>& heights() const { return heights_; }
  void setHeights(const std::vector<float>& h);
  // Height (m, object space) at local X/Z by bilinear interpolation; 0 outside.
  float heightAt(float x, float z) const;

 private:
  std::int32_t columns_ = 2;
  std::int32_t rows_ = 2;
  float spacing_ = 1.0f;
  std::vector<float> heights_ = {0, 0, 0, 0};
};

}  // namespace qm
