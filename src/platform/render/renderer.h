#pragma once
// What draws an object. Renderer is the common part (its material) that game code
// swaps, for example to make a truck blink; MeshRenderer draws a mesh asset.

#include "platform/core/component.h"

#include <string>

namespace qm {

// Registered for references and look-ups; only derived renderers are placed.
class Renderer : public Component {
  QM_COMPONENT(Renderer, Component)

  ~Renderer() override = 0;

  std::string material;  // material asset name

  void setMaterial(const std::string& name) { material = name; }
};

}  // namespace qm
