#pragma once
// The default data a new profile is built from, configured on the profile owner's
// template: starting gold and cash and the default vehicles and environments (on
// objects of their own, in garage order). Only gold, cash and the two lists are used.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "session/DataContainerCar.h"
#include "session/PlayerEnvironmentDefaultData.h"

#include <cstdint>
#include <vector>

namespace qm {

class PlayerData : public Component {
  QM_COMPONENT(PlayerData, Component)

  std::int32_t PlayerGold = 100;
  std::int32_t PlayerCash = 100;
  std::int32_t CurrentPlayerLevel = 1;
  std::int32_t CurrentMode = 1;
  std::vector<Ref<DataContainerCar>> CarsList;
  std::vector<Ref<PlayerEnvironmentDefaultData>> envioronmentList;
};

}  // namespace qm
