/*
 * Fills in the popup's figures once, each time it is enabled. The static flags pick the price and
 * the balance to compare, so whoever opens the popup has to set them first. The truck or
 * environment is the one currently selected in the profile.
 */
#include "frontend/OutOfCashMenu.h"

#include "frontend/MenuProfile.h"
#include "platform/core/registry.h"

namespace qm {

void OutOfCashMenu::reflect(TypeBuilder<OutOfCashMenu>& t) {
  t.field("totalCoins", &OutOfCashMenu::totalCoins)
      .field("requiredCoins", &OutOfCashMenu::requiredCoins)
      .field("requiredLabel", &OutOfCashMenu::requiredLabel)
      .field("currencyIcons", &OutOfCashMenu::currencyIcons)
      .field("goldSprite", &OutOfCashMenu::goldSprite)
      .field("cashSprite", &OutOfCashMenu::cashSprite);
}

void OutOfCashMenu::Register() {
  Registry::global()
      .addStatic("OutOfCashMenu")
      .field("isCarBuy", &isCarBuy)
      .field("isCashShort", &isCashShort)
      .reset(&ResetStatics);
}

void OutOfCashMenu::ResetStatics() { isCarBuy = isCashShort = false; }

void OutOfCashMenu::onEnable() {
  playerData = menuProfile();
  if (!playerData) return;
  std::int32_t price = 0;
  // Gold is the default balance; the cash branch replaces it together with the price.
  std::int32_t have = playerData->PlayerGold;
  // isCashShort is tested first and wins when both flags are set. A number missing from the
  // profile returns early and leaves the earlier texts in place.
  if (isCashShort) {
    const PlayerCar* car = profileCar(*playerData, playerData->CurrentSelectedVehicle, *this);
    if (!car) return;
    price = car->UpgradePrice;
    have = playerData->PlayerCash;
  } else if (isCarBuy) {
    const PlayerCar* car = profileCar(*playerData, playerData->CurrentSelectedVehicle, *this);
    if (!car) return;
    price = car->UnlockPrice;
  } else {
    const PlayerEnvironment* e = profileEnvironment(*playerData, playerData->CurrentEnvironment, *this);
    if (!e) return;
    price = e->UnlockPrice;
  }
  // With a price of 500 and a balance of 320, this shows 180.
  if (requiredCoins) requiredCoins->text = std::to_string(price - have);
  if (totalCoins) totalCoins->text = std::to_string(have);
  if (requiredLabel) requiredLabel->text = isCashShort ? "You need more cash:" : "You need more gold:";
  for (const Ref<Image>& icon : currencyIcons) {
    if (icon) icon->sprite = isCashShort ? cashSprite : goldSprite;
  }
}

}  // namespace qm
