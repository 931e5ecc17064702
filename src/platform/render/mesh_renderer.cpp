#include "platform/render/mesh_renderer.h"

namespace qm {

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) { t.field("mesh", &MeshRenderer::mesh); }

}  // namespace qm
