#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/renderer.h"

#include <string>

namespace qm {

// A mesh at the object's transform: a primitive by name ("box", "cylinder",
// "lowcylinder", "sphere", "lowsphere", "capsule", "plane", "wedge", "cone", "ring")
// or a glTF file under the content directory ("models/bin.glb").
class MeshRenderer : public Renderer {
  QM_COMPONENT(MeshRenderer, Renderer)

  std::string mesh;
  Vec3 size{1, 1, 1};    // scales the mesh only, not the children
  Vec3 offset{0, 0, 0};  // local offset of the mesh
  bool castShadows = true;
};

}  // namespace qm
