#pragma once

#include "platform/core/component.h"

#include <cstdint>

namespace qm {

// Settings for scattering copies of an object over terrain; the game reads none.
class TerrainRand : public Component {
  QM_COMPONENT(TerrainRand, Component)

  Ref<SceneObject> templateObject;
  std::int32_t count = 1000;
  float randomRotationX = 0;
  float randomRotationY = 0;
  float randomRotationZ = 0;
};

}  // namespace qm
