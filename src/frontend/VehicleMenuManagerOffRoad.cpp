/*
 * Runs a garage where trucks swap places instantly. switchTo writes the new number to the profile,
 * swaps the two display trucks and calls refreshContent, which sets the buy button, lock and price
 * from the profile. refreshContent also records the last unlocked truck seen, and onEnable returns
 * to that one when the selected truck is locked. Browsing can therefore pass over locked trucks
 * without one staying selected at the next opening.
 */
#include "frontend/VehicleMenuManagerOffRoad.h"

#include "frontend/GarageActions.h"
#include "frontend/MainMenuManager.h"
#include "frontend/MenuProfile.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"

namespace qm {

void VehicleMenuManagerOffRoad::reflect(TypeBuilder<VehicleMenuManagerOffRoad>& t) {
  t.field("menuManger", &VehicleMenuManagerOffRoad::menuManger)
      .field("carLock", &VehicleMenuManagerOffRoad::carLock)
      .field("BuyPrice", &VehicleMenuManagerOffRoad::BuyPrice)
      .field("GarageCars", &VehicleMenuManagerOffRoad::GarageCars)
      .field("BuyButton", &VehicleMenuManagerOffRoad::BuyButton)
      .field("isMoveAble", &VehicleMenuManagerOffRoad::isMoveAble)
      .field("currentCar", &VehicleMenuManagerOffRoad::currentCar)
      .field("previousCar", &VehicleMenuManagerOffRoad::previousCar)
      .field("maxCars", &VehicleMenuManagerOffRoad::maxCars)
      .op("loadNextCar", &VehicleMenuManagerOffRoad::loadNextCar)
      .op("loadPreviousCar", &VehicleMenuManagerOffRoad::loadPreviousCar)
      .op("makeMoveAble", &VehicleMenuManagerOffRoad::makeMoveAble)
      .op("refreshContent", &VehicleMenuManagerOffRoad::refreshContent)
      .op("Unlock", &VehicleMenuManagerOffRoad::Unlock)
      .op("ShowRewardedAdd", &VehicleMenuManagerOffRoad::ShowRewardedAdd);
}

SceneObject* VehicleMenuManagerOffRoad::truck(std::int32_t number) const {
  if (number < 1 || static_cast<std::size_t>(number) > GarageCars.size()) return nullptr;
  return GarageCars[static_cast<std::size_t>(number - 1)].get();
}

void VehicleMenuManagerOffRoad::onEnable() {
  playerData = menuProfile();
  if (!playerData) return;
  // The list's size replaces the default of 5, so the wrap-round matches the trucks the scene
  // really has.
  maxCars = static_cast<std::int32_t>(GarageCars.size());
  currentCar = playerData->CurrentSelectedVehicle;
  // A number missing from the profile gives null and is left as it is; the fallback is for trucks
  // that exist but are locked.
  if (const PlayerCar* car = profileCar(*playerData, currentCar, *this); car && car->isLocked) {
    currentCar = playerData->LastUnlockedVehicle;
    // The profile has to be corrected before the lines below, because both the display and
    // refreshContent read the number from it.
    playerData->CurrentSelectedVehicle = currentCar;
  }
  if (SceneObject* t = truck(playerData->CurrentSelectedVehicle)) t->setShown(true);
  refreshContent();
}

void VehicleMenuManagerOffRoad::onDisable() {
  // Hiding the current truck is enough, since switchTo has already hidden the one before it.
  if (SceneObject* t = truck(currentCar)) t->setShown(false);
}

void VehicleMenuManagerOffRoad::refreshContent() {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  const PlayerCar* car = profileCar(*p, p->CurrentSelectedVehicle, *this);
  if (!car) return;
  if (BuyButton) BuyButton->setShown(car->isLocked);
  if (carLock) carLock->setShown(car->isLocked);
  // A locked truck leaves the record alone, so looking at truck 4 while it is locked keeps, say,
  // truck 2 as the one to return to.
  if (!car->isLocked) p->LastUnlockedVehicle = p->CurrentSelectedVehicle;
  if (BuyPrice) BuyPrice->text = std::to_string(car->UnlockPrice);
}

void VehicleMenuManagerOffRoad::switchTo(std::int32_t next, double lockSeconds) {
  // Presses during the lock are ignored. The lock is short, 0.2 or 0.25 seconds, as no drive-off
  // has to finish.
  if (!isMoveAble) return;
  isMoveAble = false;
  invoke("makeMoveAble", lockSeconds);
  previousCar = currentCar;
  currentCar = next;
  if (PlayerDataSerializeable* p = menuProfile()) p->CurrentSelectedVehicle = currentCar;
  // Hiding comes before showing: with a single truck both numbers are the same, and the reverse
  // order would leave it hidden.
  if (SceneObject* out = truck(previousCar)) out->setShown(false);
  if (SceneObject* in = truck(currentCar)) {
    in->setShown(true);
    // The lift is relative to where the truck stands now, not to a fixed display spot.
    in->setPosition(in->position() + Vec3(0, 0.2f, 0));
  }
  refreshContent();
}

// With three trucks, going back from 1 leads to 3, and going on from 3 leads to 1.
void VehicleMenuManagerOffRoad::loadPreviousCar() { switchTo(currentCar <= minCars ? maxCars : currentCar - 1, 0.2); }

void VehicleMenuManagerOffRoad::loadNextCar() { switchTo(currentCar >= maxCars ? minCars : currentCar + 1, 0.25); }

void VehicleMenuManagerOffRoad::makeMoveAble() { isMoveAble = true; }

void VehicleMenuManagerOffRoad::Unlock() {
  PlayerCar* car = buySelectedTruck(*this);
  if (!car) return;
  // Rereads the profile after the purchase; once the truck is unlocked, this hides the lock and
  // the buy button and records it as the last unlocked one.
  refreshContent();
  AnalyticsScript::Send("Unlock", {{"CarId", std::to_string(car->ID)}});
}

void VehicleMenuManagerOffRoad::ShowRewardedAdd() { showGarageRewardedVideo(); }

}  // namespace qm
