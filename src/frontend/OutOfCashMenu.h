#pragma once
// The not-enough-money popup: how much gold is missing for the truck (isCarBuy) or
// the environment being bought, and the gold the player has.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/text.h"

namespace qm {

struct PlayerDataSerializeable;

class OutOfCashMenu : public Component {
  QM_COMPONENT(OutOfCashMenu, Component)

 public:
  Ref<Text> totalCoins, requiredCoins;
  PlayerDataSerializeable* playerData = nullptr;
  static inline bool isCarBuy = false;  // true: a truck, false: an environment

  void onEnable() override;

  // The console's static class "OutOfCashMenu" (isCarBuy).
  static void Register();
};

}  // namespace qm
