/*
 * Reflects the material and its setter, and defines the pure virtual destructor, which derived
 * destructors still call.
 */
#include "platform/render/renderer.h"

#include "platform/core/reflection.h"

namespace qm {

Renderer::~Renderer() = default;

void Renderer::reflect(TypeBuilder<Renderer>& t) {
  t.field("material", &Renderer::material).op("setMaterial", &Renderer::setMaterial);
}

}  // namespace qm
