/*
 * Reads CurrentEnvironment from the profile when the popup is enabled, so the choice must be
 * stored before it opens; without an entry the old text stays.
 */
#include "frontend/EnvironmentPopupManager.h"

#include "frontend/MenuProfile.h"

namespace qm {

void EnvironmentPopupManager::reflect(TypeBuilder<EnvironmentPopupManager>& t) {
  t.field("requiredCoins", &EnvironmentPopupManager::requiredCoins);
}

void EnvironmentPopupManager::onEnable() {
  playerData = menuProfile();
  if (!playerData) return;
  if (const PlayerEnvironment* e = profileEnvironment(*playerData, playerData->CurrentEnvironment, *this);
      e && requiredCoins)
    requiredCoins->text = std::to_string(e->UnlockPrice);
}

}  // namespace qm
