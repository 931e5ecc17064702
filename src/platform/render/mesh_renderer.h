#pragma once

#include "platform/core/component.h"
#include "platform/render/renderer.h"

#include <string>

namespace qm {

class MeshRenderer : public Renderer {
  QM_COMPONENT(MeshRenderer, Renderer)

  std::string mesh;  // mesh asset name
};

}  // namespace qm
