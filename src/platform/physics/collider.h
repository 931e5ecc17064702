#pragma once
// Colliders: the shapes physics sees. A collider belongs to the nearest active
// RigidBody on its object or the object's parents and moves with it; without one
// it is static. A trigger collider (isTrigger) is a volume: nothing bounces off it,
// and it reports bodies entering, staying in and leaving it.
//
// The shape is taken from the collider's settings and its object's world scale
// when the collider becomes active; a setter called at run time rebuilds it.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <vector>

namespace qm {

class RigidBody;
namespace physics_detail {
struct ColliderEntry;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh, HeightField };

// Registered for references and look-ups; only the shapes below are placed.
class Collider : public Component {
 public:
  ~Collider() override = 0;

  virtual ColliderShape shape() const = 0;

  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);
  // Offset of the shape from the object's origin, in the object's local axes (m).
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c);
  // Coulomb friction coefficient; bodies use the mean of their solid colliders.
  float friction() const { return friction_; }
  void setFriction(float f);
  // Restitution 0 (no bounce) .. 1; bodies use the mean of their solid colliders.
  float bounciness() const { return bounciness_; }
  void setBounciness(float b);

  // The body this collider moves with now; nullptr while static or inactive.
  RigidBody* attachedRigidbody() const;

  void onEnable() override;

  static void reflect(TypeBuilder<Collider>& t);

 protected:
  // The shape's settings changed: physics rebuilds it before the next step.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  bool isTrigger_ = false;
  Vec3 center_{0, 0, 0};
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
  physics_detail::ColliderEntry* entry_ = nullptr;
};

// A box of `size` (full edge lengths, m) around the centre.
class BoxCollider : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Box; }
  Vec3 size() const { return size_; }
  void setSize(Vec3 s);
  static void reflect(TypeBuilder<BoxCollider>& t);

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  float radius() const { return radius_; }  // m
  void setRadius(float r);
  static void reflect(TypeBuilder<SphereCollider>& t);

 private:
  float radius_ = 0.5f;
};

// A capsule: a cylinder of `height` minus the caps, capped by half spheres of
// `radius`. `height` is the full length tip to tip (m); `direction` is the local
// axis it lies along: 0 = X, 1 = Y, 2 = Z.
class CapsuleCollider : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  float radius() const { return radius_; }
  void setRadius(float r);
  float height() const { return height_; }
  void setHeight(float h);
  std::int32_t direction() const { return direction_; }
  void setDirection(std::int32_t axis);
  static void reflect(TypeBuilder<CapsuleCollider>& t);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  std::int32_t direction_ = 1;
};

// A static triangle mesh: `vertices` in the object's local space (m) and
// `triangles`, three vertex indices per triangle. On a rigid body it is ignored
// (with a warning): moving bodies use boxes, spheres and capsules.
class MeshCollider : public Collider {
 public:
  ColliderShape shape() const override { return ColliderShape::Mesh; }
  const std::vector<Vec3>& vertices() const { return vertices_; }
  void setVertices(const std::vector<Vec3>& v);
  const std::vector<std::int32_t>& triangles() const { return triangles_; }
  void setTriangles(const std::vector<std::int32_t>& t);
  static void reflect(TypeBuilder<MeshCollider>& t);

 private:
  std::vector<Vec3> vertices_;
  std::vector<std::int32_t> triangles_;
};

// A static height field over the object's local X-Z plane, starting at the
// object's origin (plus centre): `columns` x `rows` samples (at least 2 x 2),
// `spacing` metres apart along X and Z, heights in metres (row after row, X
// fastest). Ignored on a rigid body, like a mesh.
class HeightFieldCollider : public Collider {
 public:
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
  static void reflect(TypeBuilder<HeightFieldCollider>& t);

 private:
  std::int32_t columns_ = 2;
  std::int32_t rows_ = 2;
  float spacing_ = 1.0f;
  std::vector<float> heights_ = {0, 0, 0, 0};
};

}  // namespace qm
