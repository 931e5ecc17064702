/*
 * Picks the level to play in the current game mode and leads on to the vehicle menu. Regular and
 * mountain levels have separate progress in the profile, and the chosen number is also kept in
 * MConstants::CurrentLevelNumber. A click on an open level goes through SelectEnviornMent, which
 * sets the environment and then invokes LoadLevel; a click on the next locked one opens the unlock
 * popup. UnlockLevel moves the progress on by one and has the buttons redraw their state.
 */
#include "frontend/LevelSelectionMenuManager.h"

#include "frontend/LevelUIController.h"
#include "frontend/MainMenuManager.h"
#include "frontend/MenuProfile.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"
#include "session/MConstants.h"

namespace qm {

using Mode = MConstants::GAME_MODES;

void LevelSelectionMenuManager::reflect(TypeBuilder<LevelSelectionMenuManager>& t) {
  t.field("menuManger", &LevelSelectionMenuManager::menuManger)
      .field("levelsList", &LevelSelectionMenuManager::levelsList)
      .op("SelectEnviornMent", &LevelSelectionMenuManager::SelectEnviornMent)
      .op("LoadLevel", &LevelSelectionMenuManager::LoadLevel)
      .op("UnlockLevelButtonClik", &LevelSelectionMenuManager::UnlockLevelButtonClik)
      .op("UnlockLevel", &LevelSelectionMenuManager::UnlockLevel)
      .op("showAd", &LevelSelectionMenuManager::showAd);
}

void LevelSelectionMenuManager::onCreate() { Instance = Ref<LevelSelectionMenuManager>(this); }

void LevelSelectionMenuManager::onDestroy() {
  // Cleared only while it still points here, so that destroying an old manager does not drop a
  // newer one that has registered since.
  if (Instance.get() == this) Instance.reset();
}

void LevelSelectionMenuManager::onEnable() {
  playerData = menuProfile();
  if (!playerData) return;
  // Modes other than MOUNTAIN_LEVELS take the regular level's number.
  MConstants::CurrentLevelNumber = MConstants::CurrentGameMode == Mode::MOUNTAIN_LEVELS
                                       ? playerData->currentSelectMountainLevel
                                       : playerData->currentSelectLevel;
}

// With LastUnlockedLevel at 5 in LEVEL mode, buttons 1 to 5 start their level, 6 offers the
// unlock, and 7 and up do nothing. Other modes than the two tested here ignore the click.
void LevelSelectionMenuManager::onLevelClick(LevelUIController& button) {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  const std::int32_t n = button.levelID;
  const Mode mode = MConstants::CurrentGameMode;
  if (mode == Mode::LEVEL && n <= p->LastUnlockedLevel) {
    p->currentSelectLevel = n;
    MConstants::CurrentLevelNumber = n;
    SelectEnviornMent();
  } else if (mode == Mode::MOUNTAIN_LEVELS && n <= p->LastUnlockedMountainLevel) {
    p->currentSelectMountainLevel = n;
    MConstants::CurrentLevelNumber = n;
    SelectEnviornMent();
  } else if ((mode == Mode::LEVEL && n == p->LastUnlockedLevel + 1) ||
             (mode == Mode::MOUNTAIN_LEVELS && n == p->LastUnlockedMountainLevel + 1)) {
    if (MainMenuManager::Instance) MainMenuManager::Instance->showSubMenu(SubMenuNames::LEVEL_UNLOCK_POPUP);
  }
}

void LevelSelectionMenuManager::SelectEnviornMent() {
  const Mode mode = MConstants::CurrentGameMode;
  const char* event = mode == Mode::MOUNTAIN_LEVELS ? "level_start_m"
                      : mode == Mode::TRUCK_PARKING ? "level_start_d"
                                                    : "level_start";
  AnalyticsScript::Send(event, {{"level_index", std::to_string(MConstants::CurrentLevelNumber)}});
  // Must come before LoadLevel, which goes no further when the environment is outside 1 to 4.
  if (PlayerDataSerializeable* p = menuProfile()) p->CurrentEnvironment = 1;
  // Invoked by name, so the string has to match the op registered in reflect.
  invoke("LoadLevel", 0);
}

void LevelSelectionMenuManager::LoadLevel() {
  const PlayerDataSerializeable* p = menuProfile();
  if (!p || p->CurrentEnvironment < 1 || p->CurrentEnvironment > 4) return;
  if (MainMenuManager::Instance) MainMenuManager::Instance->showMenu(MenuNames::VEHICLE_MENU);
}

void LevelSelectionMenuManager::UnlockLevelButtonClik() {
  // Set before the video is requested, to mark its reward as a level and not the garage's gold.
  AdsManager::isUnLockLevel = true;
  if (AdsManager::instance) AdsManager::instance->ShowRewardedAdd();
}

void LevelSelectionMenuManager::UnlockLevel() {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  if (MConstants::CurrentGameMode == Mode::LEVEL) {
    ++p->LastUnlockedLevel;
    ++p->currentSelectLevel;
    saveMenuProfile();
    MConstants::CurrentLevelNumber = p->currentSelectLevel;
  } else {
    ++p->LastUnlockedMountainLevel;
    ++p->currentSelectMountainLevel;
    saveMenuProfile();
    MConstants::CurrentLevelNumber = p->currentSelectMountainLevel;
  }
  // The buttons still show the state from before the unlock; empty entries in the list are
  // skipped.
  for (const Ref<LevelUIController>& b : levelsList) {
    if (b) b->RefreshState();
  }
}

void LevelSelectionMenuManager::showAd() {
  if (AdsManager::instance) AdsManager::instance->showChartBoostInterstial();
  // The popup closes even when there is no ads manager to show anything.
  if (MainMenuManager::Instance) MainMenuManager::Instance->CloseSubMenu();
}

}  // namespace qm
