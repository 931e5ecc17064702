/*
 * Holds a mesh's vertices and triangle indices as copies; each setter replaces one whole list and
 * reports it, so setting both reports two changes.
 */
#include "platform/physics/mesh_collider.h"

#include "platform/core/reflection.h"

namespace qm {

void MeshCollider::setVertices(const std::vector<Vec3>& v) {
  vertices_ = v;
  shapeChanged();
}

void MeshCollider::setTriangles(const std::vector<std::int32_t>& t) {
  triangles_ = t;
  shapeChanged();
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
  t.property("vertices", &MeshCollider::vertices, &MeshCollider::setVertices)
      .property("triangles", &MeshCollider::triangles, &MeshCollider::setTriangles);
}

}  // namespace qm
