/*
 * Carries out the garage's purchase on the menu profile and starts its rewarded video through the
 * ads manager.
 */
#include "frontend/GarageActions.h"

#include "frontend/MainMenuManager.h"
#include "frontend/MenuProfile.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"

namespace qm {

PlayerCar* buySelectedTruck(Component& garage) {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return nullptr;
  PlayerCar* car = profileCar(*p, p->CurrentSelectedVehicle, garage);
  if (!car) return nullptr;
  p->PlayerGold -= car->UnlockPrice;
  car->isLocked = false;
  saveMenuProfile();
  if (MainMenuManager::Instance) MainMenuManager::Instance->RefreshData();
  return car;
}

void showGarageRewardedVideo() {
  // Set before the video is requested: the level screen sets this flag to true for its own videos,
  // and that value would otherwise remain.
  AdsManager::isUnLockLevel = false;
  if (AdsManager::instance) AdsManager::instance->ShowRewardedAdd();
  AnalyticsScript::Send("ShowRewardedAdd", {{"Positon", "Garage"}});
}

}  // namespace qm
