#pragma once
// The not-enough-money popup: how much gold is missing for the truck (isCarBuy) or
// the environment being bought, and the gold the player has; for an upgrade
// (isCashShort), the cash missing for the step and the cash the player has.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <string>
#include <vector>

namespace qm {

struct PlayerDataSerializeable;

class OutOfCashMenu : public Component {
  QM_COMPONENT(OutOfCashMenu, Component)

 public:
  Ref<Text> totalCoins, requiredCoins;
  PlayerDataSerializeable* playerData = nullptr;
  static inline bool isCarBuy = false;     // true: a truck, false: an environment
  static inline bool isCashShort = false;  // an upgrade is short of cash (set by the upgrade gate)
  // Optional: the line above the shortfall, and the currency pictures beside the
  // figures, switched between gold and cash.
  Ref<Text> requiredLabel;
  std::vector<Ref<Image>> currencyIcons;
  std::string goldSprite, cashSprite;

  void onEnable() override;

  // The console's static class "OutOfCashMenu" (isCarBuy, isCashShort).
  static void Register();
  // Both flags back to false, as a new process starts.
  static void ResetStatics();
};

}  // namespace qm
