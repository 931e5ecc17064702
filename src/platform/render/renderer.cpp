#include "platform/render/renderer.h"

namespace qm {

Renderer::~Renderer() = default;

void Renderer::reflect(TypeBuilder<Renderer>& t) {
  t.field("material", &Renderer::material).op("setMaterial", &Renderer::setMaterial);
}

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("size", &MeshRenderer::size)
      .field("offset", &MeshRenderer::offset)
      .field("castShadows", &MeshRenderer::castShadows);
}

}  // namespace qm
