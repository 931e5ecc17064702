/*
 * Shows the player's rank plus one when the menu becomes active; collecting pays Reward in gold,
 * raises the rank and saves.
 */
#include "frontend/LevelUpMenuManager.h"

#include "frontend/MenuProfile.h"

namespace qm {

void LevelUpMenuManager::reflect(TypeBuilder<LevelUpMenuManager>& t) {
  t.field("Reward", &LevelUpMenuManager::Reward)
      .field("requiredCoins", &LevelUpMenuManager::requiredCoins)
      .field("rankText", &LevelUpMenuManager::rankText)
      .op("giveReward", &LevelUpMenuManager::giveReward);
}

void LevelUpMenuManager::onEnable() {
  playerData = menuProfile();
  if (requiredCoins) requiredCoins->text = std::to_string(Reward);
  if (playerData && rankText) rankText->text = std::to_string(playerData->Rank + 1);
}

void LevelUpMenuManager::giveReward() {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  p->PlayerGold += Reward;
  p->Rank += 1;
  // Saved after both changes, so the gold and the rank are stored together.
  saveMenuProfile();
}

}  // namespace qm
