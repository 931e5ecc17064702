/*
 * Turns a mode button's id into the current game mode and the screen that follows it. SelectMode
 * runs LoadLevel and then reports the choice, while LoadLevel called directly reports nothing. On
 * arrival, onEnable settles the lock overlay from the profile and, when an ad is ready, opens a
 * sub-menu that the delayed showAd closes again.
 */
#include "frontend/ModeSelectionMenu.h"

#include "frontend/LevelSelectionMenuManager.h"
#include "frontend/MainMenuManager.h"
#include "frontend/MenuProfile.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"
#include "session/MConstants.h"

namespace qm {

using Mode = MConstants::GAME_MODES;

void ModeSelectionMenu::reflect(TypeBuilder<ModeSelectionMenu>& t) {
  t.field("endlessModeInfo", &ModeSelectionMenu::endlessModeInfo)
      .field("lockOverlay", &ModeSelectionMenu::lockOverlay)
      .field("clickCount", &ModeSelectionMenu::clickCount)
      .field("levelSelection", &ModeSelectionMenu::levelSelection)
      .op("SelectMode", &ModeSelectionMenu::SelectMode)
      .op("LoadLevel", &ModeSelectionMenu::LoadLevel)
      .op("showEndlessLockInfo", &ModeSelectionMenu::showEndlessLockInfo)
      .op("hideEndlessLockInfo", &ModeSelectionMenu::hideEndlessLockInfo)
      .op("showAd", &ModeSelectionMenu::showAd)
      .op("OnTestBuildUnlockClick", &ModeSelectionMenu::OnTestBuildUnlockClick);
}

void ModeSelectionMenu::onEnable() {
  if (const PlayerDataSerializeable* p = menuProfile()) {
    // One mode is enough: levels 5 and 1 hide the overlay, 4 and 4 leave it as it was. Nothing
    // here shows it again.
    if ((p->LastUnlockedLevel > 4 || p->LastUnlockedMountainLevel > 4) && lockOverlay) lockOverlay->setShown(false);
  }
  if (AdsManager::instance && AdsManager::instance->isMenuAdReadyToShow()) {
    if (MainMenuManager::Instance) MainMenuManager::Instance->showSubMenu(SubMenuNames::VIEWING_AD);
    // The delay keeps the viewing-ad panel up for half a second. showAd closes that panel before
    // asking for the ad, so the panel goes away even when the ads manager is gone by then.
    invoke("showAd", 0.5);
  }
}

void ModeSelectionMenu::showAd() {
  if (MainMenuManager::Instance) MainMenuManager::Instance->CloseSubMenu();
  if (AdsManager::instance) AdsManager::instance->showChartBoostInterstial();
}

void ModeSelectionMenu::showEndlessLockInfo() {
  if (endlessModeInfo) endlessModeInfo->setShown(true);
}

void ModeSelectionMenu::hideEndlessLockInfo() {
  if (endlessModeInfo) endlessModeInfo->setShown(false);
}

void ModeSelectionMenu::SelectMode(std::int32_t id) {
  LoadLevel(id);
  AnalyticsScript::Send("SelectMode", {{"GameMode", std::to_string(id)}});
}

// The mode is stored before the next screen opens, so code run by that opening already sees it. An
// id outside 1 to 4 changes neither mode nor screen.
void ModeSelectionMenu::LoadLevel(std::int32_t id) {
  MainMenuManager* menu = MainMenuManager::Instance.get();
  switch (id) {
    case 1:
      MConstants::CurrentGameMode = Mode::FREE;
      if (menu) menu->showMenu(MenuNames::VEHICLE_MENU);
      break;
    case 2:
      MConstants::CurrentGameMode = Mode::LEVEL;
      if (menu) menu->showMenu(MenuNames::ENVIORNMENT_SELECTION);
      break;
    case 3:
      MConstants::CurrentGameMode = Mode::MOUNTAIN_LEVELS;
      if (menu) menu->showMenu(MenuNames::ENVIORNMENT_SELECTION);
      break;
    case 4:
      MConstants::CurrentGameMode = Mode::TRUCK_PARKING;
      if (levelSelection) {
        levelSelection->SelectEnviornMent();
      } else {
        engine().log().error(describeComponent(*this) + ": levelSelection is not set; the parking mode cannot start");
      }
      break;
    default: break;
  }
}

void ModeSelectionMenu::OnTestBuildUnlockClick() {
  ++clickCount;
  engine().log().info(" Click " + std::to_string(clickCount));
  // With a threshold of 3, calls 1 to 3 are counted and logged, and the 4th unlocks. The count is
  // not reset here, so later calls write the same values again.
  if (clickCount <= kUnlockThreshold) return;
  if (PlayerDataSerializeable* p = menuProfile()) {
    p->LastUnlockedLevel = 15;
    p->LastUnlockedMountainLevel = 15;
    p->PlayerGold = 50000;
    p->PlayerCash = 50000;
    saveMenuProfile();
  }
  // This comes after the profile is changed, so the refresh can pick up the new balances.
  if (MainMenuManager::Instance) MainMenuManager::Instance->RefreshData();
  if (lockOverlay) lockOverlay->setShown(false);
}

}  // namespace qm
