/*
 * Lists the mesh name, size, offset and shadow switch for reflection, under the same names as the
 * members.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/reflection.h"

namespace qm {

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("size", &MeshRenderer::size)
      .field("offset", &MeshRenderer::offset)
      .field("castShadows", &MeshRenderer::castShadows);
}

}  // namespace qm
