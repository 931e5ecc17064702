#pragma once

#include "platform/core/component.h"
#include "platform/render/renderer.h"

#include <string>

namespace qm {

// Draws a mesh asset with the renderer's material.
class MeshRenderer : public Renderer {
  QM_COMPONENT(MeshRenderer, Renderer)

  std::string mesh;  // mesh asset name
};

}  // namespace qm
