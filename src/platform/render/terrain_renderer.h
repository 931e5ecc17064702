#pragma once
// Draws the HeightFieldCollider on the same object as a lit terrain mesh.

#include "platform/render/renderer.h"

namespace qm {

class TerrainRenderer : public Renderer {
  QM_COMPONENT(TerrainRenderer, Renderer)
};

}  // namespace qm
