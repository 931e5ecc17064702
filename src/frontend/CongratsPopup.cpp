/*
 * Shows Reward when enabled, and giveReward adds it to the profile's gold and saves.
 */
#include "frontend/CongratsPopup.h"

#include "frontend/MenuProfile.h"

namespace qm {

void CongratsPopup::reflect(TypeBuilder<CongratsPopup>& t) {
  t.field("Reward", &CongratsPopup::Reward)
      .field("requiredCoins", &CongratsPopup::requiredCoins)
      .op("giveReward", &CongratsPopup::giveReward);
}

void CongratsPopup::onEnable() {
  playerData = menuProfile();
  if (requiredCoins) requiredCoins->text = std::to_string(Reward);
}

// Fetches the profile again instead of relying on playerData, and pays nothing without one.
void CongratsPopup::giveReward() {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  p->PlayerGold += Reward;
  saveMenuProfile();
}

}  // namespace qm
