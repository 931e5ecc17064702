#pragma once
// One default environment of a new profile, configured in scene data.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>

namespace qm {

class PlayerEnvironmentDefaultData : public Component {
  QM_COMPONENT(PlayerEnvironmentDefaultData, Component)

  std::int32_t ID = 0;
  std::int32_t UnlockPrice = 0;
  bool isLocked = false;
};

}  // namespace qm
