/*
 * Looks up the profile's selected truck each time the popup is enabled and writes its price;
 * without a profile, truck or label the old text stays.
 */
#include "frontend/CarUnlockPopupMenu.h"

#include "frontend/MenuProfile.h"

namespace qm {

void CarUnlockPopupMenu::reflect(TypeBuilder<CarUnlockPopupMenu>& t) {
  t.field("requiredCoins", &CarUnlockPopupMenu::requiredCoins).field("isUpgrade", &CarUnlockPopupMenu::isUpgrade);
}

void CarUnlockPopupMenu::onEnable() {
  playerData = menuProfile();
  if (!playerData) return;
  const PlayerCar* car = profileCar(*playerData, playerData->CurrentSelectedVehicle, *this);
  if (car && requiredCoins) requiredCoins->text = std::to_string(isUpgrade ? car->UpgradePrice : car->UnlockPrice);
}

}  // namespace qm
