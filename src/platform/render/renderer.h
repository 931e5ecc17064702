#pragma once
// What draws an object. Renderer is the common part (its material) that game code
// swaps, for example to make a truck blink; MeshRenderer draws a mesh asset.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

// Registered for references and look-ups; only derived renderers are placed.
class Renderer : public Component {
  QM_COMPONENT(Renderer, Component)

  ~Renderer() override = 0;

  std::string material;  // material name (data/materials/*.json)

  void setMaterial(const std::string& name) { material = name; }
};

// A mesh at the object's transform: a primitive by name ("box", "cylinder",
// "sphere", "capsule", "plane", "wedge", "cone", "ring") or a glTF file under the
// content directory ("models/bin.glb").
class MeshRenderer : public Renderer {
  QM_COMPONENT(MeshRenderer, Renderer)

  std::string mesh;
  Vec3 size{1, 1, 1};    // scales the mesh only, not the children
  Vec3 offset{0, 0, 0};  // local offset of the mesh
  bool castShadows = true;
};

}  // namespace qm
