/*
 * Switches between the two pages and stores a final answer in the player's profile. Every way out
 * hides this component's own object, and the two final answers also go through markDone.
 */
#include "monetisation/RateUIMenuManager.h"

#include "platform/core/engine.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"

namespace qm {

void RateUIMenuManager::reflect(TypeBuilder<RateUIMenuManager>& t) {
  t.field("UI1", &RateUIMenuManager::UI1)
      .field("UI2", &RateUIMenuManager::UI2)
      .op("enjoyingGame", &RateUIMenuManager::enjoyingGame)
      .op("closeRateUs", &RateUIMenuManager::closeRateUs)
      .op("RateUSURL", &RateUIMenuManager::RateUSURL)
      .op("NeverShoRateUS", &RateUIMenuManager::NeverShoRateUS);
}

// Hiding the prompt leaves the pages as they were, so each opening has to go back to the first
// one.
void RateUIMenuManager::onEnable() {
  if (UI1) UI1->setShown(true);
  if (UI2) UI2->setShown(false);
}

void RateUIMenuManager::enjoyingGame() {
  if (UI1) UI1->setShown(false);
  if (UI2) UI2->setShown(true);
}

void RateUIMenuManager::closeRateUs() { object().setShown(false); }

void RateUIMenuManager::markDone() {
  // This changes the profile in memory only. Without a profile owner the answer is lost, though
  // the prompt still closes.
  if (PlayerDataController* owner = PlayerDataController::Instance.get()) owner->playerData.isRateUSDone = true;
}

void RateUIMenuManager::RateUSURL() {
  object().setShown(false);
  engine().openUrl(MConstants::RATE_US);
  markDone();
}

void RateUIMenuManager::NeverShoRateUS() {
  object().setShown(false);
  markDone();
}

}  // namespace qm
