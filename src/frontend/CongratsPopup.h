#pragma once
// The reward for a rewarded video watched to the end: shows the gold and pays it
// when the player collects.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/text.h"

#include <cstdint>

namespace qm {

struct PlayerDataSerializeable;

class CongratsPopup : public Component {
  QM_COMPONENT(CongratsPopup, Component)

 public:
  std::int32_t Reward = 50;
  Ref<Text> requiredCoins;
  PlayerDataSerializeable* playerData = nullptr;

  void giveReward();

  void onEnable() override;
};

}  // namespace qm
