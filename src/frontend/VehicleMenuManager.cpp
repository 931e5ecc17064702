/*
 * Runs the garage carousel and the buying and upgrading of the selected truck. switchTo changes
 * the selection and the displayed figures at once, then onUpdate drives the old truck away and
 * reveals the new one when it is gone. The profile's CurrentSelectedVehicle links the parts:
 * switchTo writes it, and refreshContent and upgrade read it. currentCar and previousCar say which
 * display trucks are moving in and out.
 */
#include "frontend/VehicleMenuManager.h"

#include "frontend/GarageActions.h"
#include "frontend/MainMenuManager.h"
#include "frontend/MenuProfile.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"
#include "platform/anim/animator.h"

#include <glm/geometric.hpp>

namespace qm {

void VehicleMenuManager::reflect(TypeBuilder<VehicleMenuManager>& t) {
  t.field("GarageCars", &VehicleMenuManager::GarageCars)
      .field("menuManger", &VehicleMenuManager::menuManger)
      .field("carLock", &VehicleMenuManager::carLock)
      .field("target", &VehicleMenuManager::target)
      .field("speed", &VehicleMenuManager::speed)
      .field("BuyButton", &VehicleMenuManager::BuyButton)
      .field("UpgradeButton", &VehicleMenuManager::UpgradeButton)
      .field("FullyUpgradedButton", &VehicleMenuManager::FullyUpgradedButton)
      .field("BuyPrice", &VehicleMenuManager::BuyPrice)
      .field("UpgradePrice", &VehicleMenuManager::UpgradePrice)
      .field("SpeedBars", &VehicleMenuManager::SpeedBars)
      .field("AccBars", &VehicleMenuManager::AccBars)
      .field("CtrlBars", &VehicleMenuManager::CtrlBars)
      .field("N2oBars", &VehicleMenuManager::N2oBars)
      .field("move", &VehicleMenuManager::move)
      .field("currentCar", &VehicleMenuManager::currentCar)
      .field("previousCar", &VehicleMenuManager::previousCar)
      .field("isMoveAble", &VehicleMenuManager::isMoveAble)
      .field("isReset", &VehicleMenuManager::isReset)
      .op("loadNextCar", &VehicleMenuManager::loadNextCar)
      .op("loadPreviousCar", &VehicleMenuManager::loadPreviousCar)
      .op("makeMoveAble", &VehicleMenuManager::makeMoveAble)
      .op("refreshContent", &VehicleMenuManager::refreshContent)
      .op("Unlock", &VehicleMenuManager::Unlock)
      .op("upgrade", &VehicleMenuManager::upgrade)
      .op("ShowRewardedAdd", &VehicleMenuManager::ShowRewardedAdd);
}

SceneObject* VehicleMenuManager::truck(std::int32_t number) const {
  // The lower bound is tested before the cast, because a negative number would turn into a huge
  // unsigned one.
  if (number < 1 || static_cast<std::size_t>(number) > GarageCars.size()) return nullptr;
  return GarageCars[static_cast<std::size_t>(number - 1)].get();
}

void VehicleMenuManager::showTruck(std::int32_t number) {
  SceneObject* t = truck(number);
  if (!t) {
    engine().log().error(describeComponent(*this) + ": GarageCars has no display truck " + std::to_string(number));
    return;
  }
  if (Animator* a = t->getComponent<Animator>()) a->setEnabled(true);
  t->setShown(true);
}

void VehicleMenuManager::onEnable() {
  // Clears a lock left by a switch that was under way when the garage was last closed.
  isMoveAble = true;
  playerData = menuProfile();
  if (!playerData) return;
  currentCar = playerData->CurrentSelectedVehicle;
  // The truck on show stands on its display spot (it was sent to `target` when the
  // garage was left).
  if (SceneObject* t = truck(currentCar)) t->setPosition(kGaragePosition);
  showTruck(currentCar);
  refreshContent();
}

void VehicleMenuManager::onDisable() {
  if (move) {
    // Leaving during a switch: the outgoing truck is parked at once.
    move = false;
    isReset = true;
    if (SceneObject* out = truck(previousCar)) {
      out->setPosition(kGaragePosition);
      out->setShown(false);
    }
  }
  // During a switch this is the incoming truck, which may not have been shown yet; moving and
  // hiding it does no harm, since onEnable puts it back on its spot.
  SceneObject* shownTruck = truck(currentCar);
  if (!shownTruck) return;
  if (target) shownTruck->setPosition(target->position());
  shownTruck->setShown(false);
}

float VehicleMenuManager::BarFill(float s, float max, std::size_t index) {
  // A speed of 110 against a maximum of 220 fills the second bar to 0.5 and the others to 121 /
  // 220 = 0.55, so the difference previews the next upgrade.
  return index == 1 ? s / max : (s + s * 10 / 100) / max;
}

void VehicleMenuManager::refreshContent() {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  const PlayerCar* car = profileCar(*p, p->CurrentSelectedVehicle, *this);
  if (!car) return;
  auto show = [](const Ref<SceneObject>& o, bool on) {
    if (o) o->setShown(on);
  };
  // The three buttons exclude one another: a locked truck offers buying, an unlocked one either
  // upgrading or the fully upgraded sign.
  show(BuyButton, car->isLocked);
  show(UpgradeButton, !car->isLocked && !car->isFullyUpgraded);
  show(FullyUpgradedButton, !car->isLocked && car->isFullyUpgraded);
  show(carLock, car->isLocked);
  if (BuyPrice) BuyPrice->text = std::to_string(car->UnlockPrice);
  if (UpgradePrice) UpgradePrice->text = std::to_string(car->UpgradePrice);
  const struct {
    const std::vector<Ref<Image>>& bars;
    float stat, max;
  } stats[] = {{SpeedBars, car->Speed, MAX_SPEED},
               {AccBars, car->Acceleration, MAX_ACC},
               {CtrlBars, car->Control, MAX_CTRL},
               {N2oBars, car->N2O, MAX_N2O}};
  for (const auto& s : stats) {
    for (std::size_t i = 0; i < s.bars.size(); ++i) {
      // An unset bar is skipped but still takes up its index, so the second entry stays the one
      // for the current value.
      if (s.bars[i]) s.bars[i]->setFillAmount(BarFill(s.stat, s.max, i));
    }
  }
}

// Calls made during the 1.5 second lock are dropped, not queued. The new selection goes into the
// profile in memory and is not saved here. It must be written before refreshContent, which reads
// the truck number from the profile.
void VehicleMenuManager::switchTo(std::int32_t next) {
  if (!isMoveAble) return;
  isMoveAble = false;
  invoke("makeMoveAble", 1.5);
  move = true;
  previousCar = currentCar;
  currentCar = next;
  isReset = false;
  if (PlayerDataSerializeable* p = menuProfile()) p->CurrentSelectedVehicle = currentCar;
  refreshContent();
}

// The carousel wraps round: after truck 5 comes 1, and before 1 comes 5.
void VehicleMenuManager::loadNextCar() { switchTo(currentCar >= maxCars ? minCars : currentCar + 1); }

void VehicleMenuManager::loadPreviousCar() { switchTo(currentCar <= minCars ? maxCars : currentCar - 1); }

void VehicleMenuManager::makeMoveAble() { isMoveAble = true; }

void VehicleMenuManager::onUpdate(float dt) {
  if (!move) return;
  SceneObject* out = truck(previousCar);
  // Without an outgoing truck or a target there is nothing to drive, so the switch finishes in
  // this update.
  if (out && target) {
    const Vec3 to = target->position() - out->position();
    const float distance = glm::length(to);
    // Closer than 2 units counts as gone, so the truck need not reach the exact point.
    if (distance >= 2.0f) {
      const float step = speed * dt;
      // At speed 10 and dt 0.02 the step is 0.2 units. A step longer than the way left lands on
      // the target instead of passing it, and the next update ends the drive.
      out->setPosition(step >= distance ? target->position() : out->position() + to * (step / distance));
      return;
    }
  }
  isReset = true;
  move = false;
  if (out) {
    // The old truck goes back to the display spot hidden, ready for its next turn, before the new
    // one appears there.
    out->setPosition(kGaragePosition);
    out->setShown(false);
  }
  showTruck(currentCar);
}

void VehicleMenuManager::Unlock() {
  PlayerCar* car = buySelectedTruck(*this);
  // A null result means there is no purchase to show or report.
  if (!car) return;
  refreshContent();
  AnalyticsScript::Send("Unlock", {{"CarId", std::to_string(car->ID)}});
}

void VehicleMenuManager::upgrade() {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  PlayerCar* car = profileCar(*p, p->CurrentSelectedVehicle, *this);
  if (!car) return;
  p->PlayerCash -= car->UpgradePrice;
  ++car->UpgradeLevel;
  // Each upgrade builds on the last: 100 becomes 110, then 121. This is the same 10% step that
  // BarFill previews.
  for (float* s : {&car->Speed, &car->Acceleration, &car->Control, &car->N2O}) *s = *s + *s * 10 / 100;
  // The upgrade that brings the level to 5 is the last one offered, since refreshContent then
  // swaps the upgrade button for the fully upgraded sign.
  if (car->UpgradeLevel > 4) car->isFullyUpgraded = true;
  // Saving comes after all the changes, so price, level and stats are stored together; the
  // displays are refreshed afterwards.
  saveMenuProfile();
  if (MainMenuManager::Instance) MainMenuManager::Instance->RefreshData();
  refreshContent();
  AnalyticsScript::Send("Upgrade", {{"CarId", std::to_string(car->ID)}});
}

void VehicleMenuManager::ShowRewardedAdd() { showGarageRewardedVideo(); }

}  // namespace qm
