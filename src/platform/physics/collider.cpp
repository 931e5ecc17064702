#include "platform/physics/collider.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
float positive(float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }
}  // namespace

Collider::~Collider() = default;

void Collider::shapeChanged() {
  if (entry_) engine().system<PhysicsWorld>().colliderChanged(*this);
}

void Collider::setTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  shapeChanged();
}

void Collider::setCenter(Vec3 c) {
  if (c == center_) return;
  center_ = c;
  shapeChanged();
}

void Collider::setFriction(float f) {
  friction_ = std::isfinite(f) ? std::max(f, 0.0f) : 0.6f;
  shapeChanged();
}

void Collider::setBounciness(float b) {
  bounciness_ = std::isfinite(b) ? std::clamp(b, 0.0f, 1.0f) : 0.0f;
  shapeChanged();
}

RigidBody* Collider::attachedRigidbody() const {
  if (!entry_) return nullptr;
  return engine().system<PhysicsWorld>().bodyOf(*this);
}

void Collider::onEnable() { engine().system<PhysicsWorld>().addCollider(*this); }

void Collider::reflect(TypeBuilder<Collider>& t) {
  t.property("isTrigger", &Collider::isTrigger, &Collider::setTrigger)
      .property("center", &Collider::center, &Collider::setCenter)
      .property("friction", &Collider::friction, &Collider::setFriction)
      .property("bounciness", &Collider::bounciness, &Collider::setBounciness);
}

void BoxCollider::setSize(Vec3 s) {
  size_ = glm::abs(s);
  shapeChanged();
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  t.inherit<Collider>().property("size", &BoxCollider::size, &BoxCollider::setSize);
}

void SphereCollider::setRadius(float r) {
  radius_ = positive(r, 0.5f);
  shapeChanged();
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  t.inherit<Collider>().property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
}

void CapsuleCollider::setRadius(float r) {
  radius_ = positive(r, 0.5f);
  shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
  height_ = positive(h, 2.0f);
  shapeChanged();
}

void CapsuleCollider::setDirection(std::int32_t axis) {
  if (axis < 0 || axis > 2) throw DataError("direction must be 0 (X), 1 (Y) or 2 (Z)");
  direction_ = axis;
  shapeChanged();
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
  t.inherit<Collider>()
      .property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius)
      .property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight)
      .property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
}

void MeshCollider::setVertices(const std::vector<Vec3>& v) {
  vertices_ = v;
  shapeChanged();
}

void MeshCollider::setTriangles(const std::vector<std::int32_t>& t) {
  triangles_ = t;
  shapeChanged();
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
  t.inherit<Collider>()
      .property("vertices", &MeshCollider::vertices, &MeshCollider::setVertices)
      .property("triangles", &MeshCollider::triangles, &MeshCollider::setTriangles);
}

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
  const int x0 = std::min(static_cast<int>(fx), columns_ - 2), z0 = std::min(static_cast<int>(fz), rows_ - 2);
  const float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
  auto h = [&](int cx, int cz) { return heights_[static_cast<std::size_t>(cz * columns_ + cx)]; };
  const float a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx;
  const float b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx;
  return center().y + a + (b - a) * tz;
}

void HeightFieldCollider::reflect(TypeBuilder<HeightFieldCollider>& t) {
  t.inherit<Collider>()
      .property("columns", &HeightFieldCollider::columns, &HeightFieldCollider::setColumns)
      .property("rows", &HeightFieldCollider::rows, &HeightFieldCollider::setRows)
      .property("spacing", &HeightFieldCollider::spacing, &HeightFieldCollider::setSpacing)
      .property("heights", &HeightFieldCollider::heights, &HeightFieldCollider::setHeights);
}

}  // namespace qm
