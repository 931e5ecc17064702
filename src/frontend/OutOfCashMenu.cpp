#include "frontend/OutOfCashMenu.h"

#include "frontend/MenuProfile.h"

namespace qm {

void OutOfCashMenu::reflect(TypeBuilder<OutOfCashMenu>& t) {
  t.field("totalCoins", &OutOfCashMenu::totalCoins).field("requiredCoins", &OutOfCashMenu::requiredCoins);
}

void OutOfCashMenu::Register() { Registry::global().addStatic("OutOfCashMenu").field("isCarBuy", &isCarBuy); }

void OutOfCashMenu::onEnable() {
  playerData = menuProfile();
  if (!playerData) return;
  std::int32_t price = 0;
  if (isCarBuy) {
    const PlayerCar* car = profileCar(*playerData, playerData->CurrentSelectedVehicle, *this);
    if (!car) return;
    price = car->UnlockPrice;
  } else {
    const PlayerEnvironment* e = profileEnvironment(*playerData, playerData->CurrentEnvironment, *this);
    if (!e) return;
    price = e->UnlockPrice;
  }
  if (requiredCoins) requiredCoins->text = std::to_string(price - playerData->PlayerGold);
  if (totalCoins) totalCoins->text = std::to_string(playerData->PlayerGold);
}

}  // namespace qm
