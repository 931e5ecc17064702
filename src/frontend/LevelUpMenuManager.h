#pragma once
// The rank-up reward: shows the gold and the rank being reached, and pays the gold
// and raises the rank when the player collects.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/text.h"

#include <cstdint>

namespace qm {

struct PlayerDataSerializeable;

class LevelUpMenuManager : public Component {
  QM_COMPONENT(LevelUpMenuManager, Component)

 public:
  std::int32_t Reward = 50;
  Ref<Text> requiredCoins;
  Ref<Text> rankText;
  PlayerDataSerializeable* playerData = nullptr;

  void giveReward();

  void onEnable() override;
};

}  // namespace qm
