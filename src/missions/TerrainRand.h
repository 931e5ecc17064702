#pragma once

#include "platform/core/component.h"

#include <cstdint>

namespace qm {

// Settings for scattering copies of an object over terrain; the game reads none.
class TerrainRand : public Component {
 public:
  Ref<SceneObject> templateObject;
  std::int32_t count = 1000;
  float randomRotationX = 0;
  float randomRotationY = 0;
  float randomRotationZ = 0;

  static void reflect(TypeBuilder<TerrainRand>& t) {
    t.field("templateObject", &TerrainRand::templateObject)
        .field("count", &TerrainRand::count)
        .field("randomRotationX", &TerrainRand::randomRotationX)
        .field("randomRotationY", &TerrainRand::randomRotationY)
        .field("randomRotationZ", &TerrainRand::randomRotationZ);
  }
};

}  // namespace qm
