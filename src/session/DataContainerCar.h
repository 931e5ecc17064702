#pragma once
// One default vehicle of a new profile, configured in scene data: the ten fields
// of PlayerCar, in the same order and types.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>

namespace qm {

class DataContainerCar : public Component {
  QM_COMPONENT(DataContainerCar, Component)

  std::int32_t ID = 0;
  std::int32_t UnlockPrice = 0;
  std::int32_t UpgradePrice = 0;
  std::int32_t UpgradeLevel = 0;
  float Speed = 0;
  float Acceleration = 0;
  float Control = 0;
  float N2O = 0;
  bool isLocked = false;
  bool isFullyUpgraded = false;
};

}  // namespace qm
