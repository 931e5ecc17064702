/*
 * Keeps a grid of height samples and reads heights between them. Columns, rows and heights are set
 * one at a time, so the sample count may differ from the grid in between; heightAt gives 0 until
 * they agree.
 */
#include "platform/physics/height_field_collider.h"

#include "platform/core/reflection.h"

#include <algorithm>
#include <cmath>

namespace qm {

void HeightFieldCollider::setColumns(std::int32_t n) {
  if (n < 2) throw DataError("a height field needs at least 2 columns");
  columns_ = n;
  shapeChanged();
}

void HeightFieldCollider::setRows(std::int32_t n) {
  if (n < 2) throw DataError("a height field needs at least 2 rows");
  rows_ = n;
  shapeChanged();
}

void HeightFieldCollider::setSpacing(float s) {
  spacing_ = positive(s, 1.0f);
  shapeChanged();
}

void HeightFieldCollider::setHeights(const std::vector<float>& h) {
  heights_ = h;
  shapeChanged();
}

float HeightFieldCollider::heightAt(float x, float z) const {
  if (heights_.size() != static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) return 0;
  const float fx = (x - center().x) / spacing_, fz = (z - center().z) / spacing_;
  if (!(fx >= 0 && fz >= 0 && fx <= columns_ - 1 && fz <= rows_ - 1)) return 0;
  // A point on the far edge belongs to the last cell, so that x0 + 1 stays a valid column: with 3
  // columns and fx = 2, x0 is 1 and tx is 1.
  const int x0 = std::min(static_cast<int>(fx), columns_ - 2), z0 = std::min(static_cast<int>(fz), rows_ - 2);
  const float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
  auto h = [&](int cx, int cz) { return heights_[static_cast<std::size_t>(cz * columns_ + cx)]; };
  // Blends along X on the cell's two rows, then between them along Z. Corners 0 and 2 on row z0, 4
  // and 6 on the next, with tx = tz = 0.5, give a = 1, b = 5 and 3 above the centre.
  const float a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
  const float b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
  return center().y + a + (b - a) * tz;
}

void HeightFieldCollider::reflect(TypeBuilder<HeightFieldCollider>& t) {
  t.property("columns", &HeightFieldCollider::columns, &HeightFieldCollider::setColumns)
      .property("rows", &HeightFieldCollider::rows, &HeightFieldCollider::setRows)
      .property("spacing", &HeightFieldCollider::spacing, &HeightFieldCollider::setSpacing)
      .property("heights", &HeightFieldCollider::heights, &HeightFieldCollider::setHeights);
}

}  // namespace qm
