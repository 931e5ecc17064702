#pragma once
// What draws an object. Renderer is the common part (its material) that game code
// swaps, for example to make a truck blink; MeshRenderer draws a mesh asset.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

// Registered for references and look-ups; only derived renderers are placed.
class Renderer : public Component {
 public:
  ~Renderer() override = 0;

  std::string material;  // material asset name

  void setMaterial(const std::string& name) { material = name; }

  static void reflect(TypeBuilder<Renderer>& t);
};

class MeshRenderer : public Renderer {
 public:
  std::string mesh;  // mesh asset name

  static void reflect(TypeBuilder<MeshRenderer>& t);
};

}  // namespace qm
