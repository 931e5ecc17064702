/*
 * Turns button ops, the back key and the static return requests into screen and popup changes.
 * onCreate makes the owners that do not exist yet; onEnable then resets the stack to the main menu
 * and opens the requested screens on top of it. showMenu pushes and handleBackMenu pops, and both
 * keep currentMenuName equal to the last stack entry. Popups stay outside the stack and are
 * tracked by isSubMenuVisible and currentSubMenu. The profile is looked up at each use and may be
 * absent. openGameModesMenu leads out to gameplay.
 */
#include "frontend/MainMenuManager.h"

#include "frontend/OutOfCashMenu.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"
#include "monetisation/PromoClickController.h"
#include "monetisation/PromoController.h"
#include "monetisation/PromoDataController.h"
#include "platform/audio/audio_source.h"
#include "platform/core/android_bridge.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/render/quality.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"

#include <algorithm>
#include <cstdint>

namespace qm {

using Mode = MConstants::GAME_MODES;

// The strings are keys separate from the C++ names, so renaming a member does not rename its key.
// promo is not registered; promoId gives its number instead.
void MainMenuManager::reflect(TypeBuilder<MainMenuManager>& t) {
  t.field("PlayerGoldText", &MainMenuManager::PlayerGoldText)
      .field("PlayerCashText", &MainMenuManager::PlayerCashText)
      .field("PlayerRankText", &MainMenuManager::PlayerRankText)
      .field("currentMenuName", &MainMenuManager::currentMenuName)
      .field("previousMenuName", &MainMenuManager::previousMenuName)
      .field("currentSubMenu", &MainMenuManager::currentSubMenu)
      .field("menusList", &MainMenuManager::menusList)
      .field("subMenusList", &MainMenuManager::subMenusList)
      .field("menusStack", &MainMenuManager::menusStack)
      .field("promoIcon", &MainMenuManager::promoIcon)
      .field("promoSpriteList", &MainMenuManager::promoSpriteList)
      .field("promoImage", &MainMenuManager::promoImage)
      .field("isSubMenuVisible", &MainMenuManager::isSubMenuVisible)
      .field("exitMenu", &MainMenuManager::exitMenu)
      .field("adManager", &MainMenuManager::adManager)
      .field("dataManager", &MainMenuManager::dataManager)
      .field("promoData", &MainMenuManager::promoData)
      .field("analyticsSender", &MainMenuManager::analyticsSender)
      .field("subject", &MainMenuManager::subject)
      .field("body", &MainMenuManager::body)
      .op("showMenu", &MainMenuManager::showMenu)
      .op("showSubMenu", &MainMenuManager::showSubMenu)
      .op("CloseSubMenu", &MainMenuManager::CloseSubMenu)
      .op("handleBackMenu", &MainMenuManager::handleBackMenu)
      .op("quitGame", &MainMenuManager::quitGame)
      .op("RefreshData", &MainMenuManager::RefreshData)
      .op("ToggleSound", &MainMenuManager::ToggleSound)
      .op("ChangeController", &MainMenuManager::ChangeController)
      .op("StartMenuDrive", &MainMenuManager::StartMenuDrive)
      .op("BackToStartMenu", &MainMenuManager::BackToStartMenu)
      .op("openSettings", &MainMenuManager::openSettings)
      .op("openGameModesMenu", &MainMenuManager::openGameModesMenu)
      .op("openCarUnlockPopup", &MainMenuManager::openCarUnlockPopup)
      .op("openCarUpGradePopup", &MainMenuManager::openCarUpGradePopup)
      .op("RateUs", &MainMenuManager::RateUs)
      .op("YoutubeSubscribe", &MainMenuManager::YoutubeSubscribe)
      .op("FB", &MainMenuManager::FB)
      .op("MoreGames", &MainMenuManager::MoreGames)
      .op("PrivacyPolicyGame", &MainMenuManager::PrivacyPolicyGame)
      .op("OpenPrivacyPolicy", &MainMenuManager::OpenPrivacyPolicy)
      .op("ShowLeaderBoard", &MainMenuManager::ShowLeaderBoard)
      .op("AdGold", &MainMenuManager::AdGold)
      .op("FreeGoldVideo", &MainMenuManager::FreeGoldVideo)
      .op("shareText", &MainMenuManager::shareText)
      .op("refreshPromoData", &MainMenuManager::refreshPromoData)
      .op("PromoteGame", &MainMenuManager::PromoteGame)
      .op("promoId", &MainMenuManager::promoId)
      .op("HideExitMenu", &MainMenuManager::HideExitMenu);
}

// The flags are registered by address and are static, so they can be read and set while no menu
// exists. ResetReturnRequests serves both as an op and as the reset hook.
void MainMenuManager::Register() {
  Registry::global()
      .addStatic("MainMenuManager")
      .field("isRankUp", &isRankUp)
      .field("isGoToGrage", &isGoToGrage)
      .field("isGoToMountain", &isGoToMountain)
      .field("isGoToCampaign", &isGoToCampaign)
      .field("isModeScreen", &isModeScreen)
      .op("ResetReturnRequests", &ResetReturnRequests)
      .reset(&ResetReturnRequests);
}

MainMenuManager::MainMenuManager() : body("Free Download Quillmoor from Google Play Store. " + MConstants::RATE_US) {}

// Points into the profile owner's own data, so writes through it change the live profile. It is
// null while there is no owner, and callers check for that.
PlayerDataSerializeable* MainMenuManager::profile() {
  return PlayerDataController::Instance ? &PlayerDataController::Instance->playerData : nullptr;
}

// The cast makes a negative value huge, so the one size test rejects it as well. An index past the
// list and an empty entry both give null; report is false where a screen is only being hidden.
SceneObject* MainMenuManager::screen(MenuNames m, bool report) {
  const auto i = static_cast<std::size_t>(m);
  SceneObject* s = i < menusList.size() ? menusList[i].get() : nullptr;
  if (!s && report)
    engine().log().error(describeComponent(*this) + ": menusList has no screen " + std::to_string(i) +
                         " (it lists " + std::to_string(menusList.size()) + ")");
  return s;
}

SceneObject* MainMenuManager::popup(SubMenuNames p, bool report) {
  const auto i = static_cast<std::size_t>(p);
  SceneObject* s = i < subMenusList.size() ? subMenusList[i].get() : nullptr;
  if (!s && report)
    engine().log().error(describeComponent(*this) + ": subMenusList has no popup " + std::to_string(i) +
                         " (it lists " + std::to_string(subMenusList.size()) + ")");
  return s;
}

// The copy is not kept here, since the owners are found through their static instances. A missing
// template is only a warning and the menu carries on without that owner.
void MainMenuManager::makeOwner(const Ref<SceneObject>& templ, const char* what) {
  if (!templ) {
    engine().log().warning(describeComponent(*this) + ": no template for the " + what + "; none is made");
    return;
  }
  engine().instantiate(*templ);
}

void MainMenuManager::onCreate() {
  Instance = Ref<MainMenuManager>(this);
  // A wrong count is reported but does not stop the menu, because screen and popup check each
  // index themselves.
  if (menusList.size() != kMenuCount || subMenusList.size() != kSubMenuCount)
    engine().log().error(describeComponent(*this) + ": menusList lists " + std::to_string(menusList.size()) +
                         " screens and subMenusList " + std::to_string(subMenusList.size()) + " popups; " +
                         std::to_string(kMenuCount) + " and " + std::to_string(kSubMenuCount) + " are expected");
  // An owner that already exists is kept, so entering the menu again makes no second one. The
  // profile owner is made here so that onEnable has a profile to read.
  if (!PlayerDataController::Instance) makeOwner(dataManager, "profile owner");
  if (!PromoController::instance && !PromoDataController::Instance) makeOwner(promoData, "promotion owner");
  if (!AdsManager::instance) makeOwner(adManager, "ad manager");
  if (!AnalyticsScript::instance) makeOwner(analyticsSender, "analytics sender");
}

void MainMenuManager::onStart() {
  if (AdsManager::instance) AdsManager::instance->setPosition(false);
  // The promotion icon starts on a game not yet clicked (or hidden when there is none).
  if (promoImage) refreshPromoData();
}

void MainMenuManager::onEnable() {
  RefreshData();
  // The stack restarts with the main menu alone. A screen requested below is pushed above it, so
  // the back key leads from there to the main menu.
  menusStack.clear();
  showMenu(MenuNames::MAIN_MENU);
  if (PlayerDataSerializeable* p = profile()) {
    ToggleSound(p->isSoundOn);
    ChangeController(p->SelectedControl);
  }
  if (isGoToGrage) {
    // Each request is cleared as it is acted on, so the next activation does not repeat it.
    isGoToGrage = false;
    // Campaign wins if both requests are set, and with neither the mode stays as it was. The mode
    // is set before the screen is shown because the level buttons choose their frontier by it when
    // they become active.
    if (isGoToCampaign) {
      MConstants::CurrentGameMode = Mode::LEVEL;
    } else if (isGoToMountain) {
      MConstants::CurrentGameMode = Mode::MOUNTAIN_LEVELS;
    }
    isGoToMountain = false;
    isGoToCampaign = false;
    showMenu(MenuNames::ENVIORNMENT_SELECTION);
  }
  if (isModeScreen) {
    isModeScreen = false;
    // The level end sets a mode's request beside this one after the last level;
    // it is spent here too, so it cannot steer a later return.
    isGoToMountain = false;
    isGoToCampaign = false;
    showMenu(MenuNames::MODE_SELCT_MENU);
  }
  // The level end adds experience; the menu offers the rank-up once there is enough.
  if (const PlayerDataSerializeable* p = profile(); p && p->xpoints >= RankUpPoints(p->Rank)) isRankUp = true;
  if (isRankUp) {
    isRankUp = false;
    showSubMenu(SubMenuNames::LEVEL_UP);
  }
}

void MainMenuManager::onUpdate(float) {
  if (engine().input().wentDown(Key::Escape)) handleBackMenu();
}

void MainMenuManager::onDestroy() {
  // Cleared only if it still names this object, since a newer manager may have taken the place in
  // its onCreate.
  if (Instance.get() == this) Instance.reset();
}

void MainMenuManager::RefreshData() {
  PlayerDataSerializeable* p = profile();
  if (!p) return;
  if (PlayerGoldText) PlayerGoldText->text = std::to_string(p->PlayerGold);
  if (PlayerCashText) PlayerCashText->text = std::to_string(p->PlayerCash);
  if (PlayerRankText) PlayerRankText->text = std::to_string(p->Rank);
  // The icon is only ever hidden here; clearing isPromoClicked does not bring it back through this
  // call.
  if (p->isPromoClicked && promoIcon) promoIcon->setShown(false);
}

void MainMenuManager::showMenu(MenuNames m) {
  previousMenuName = currentMenuName;
  // The old screen is hidden before the new one is shown. They can be the same, as when onEnable
  // opens the main menu while it is already current, and the reverse order would leave it hidden.
  if (SceneObject* old = screen(currentMenuName, false)) old->setShown(false);
  if (SceneObject* next = screen(m)) next->setShown(true);
  menusStack.push_back(m);
  currentMenuName = m;
}

void MainMenuManager::showSubMenu(SubMenuNames s) {
  SceneObject* target = popup(s);
  // Hides every listed popup rather than only currentSubMenu, so one that was shown without going
  // through this method goes away too.
  for (const Ref<SceneObject>& p : subMenusList) {
    if (p) p->setShown(false);
  }
  if (!target) return;  // reported; the menu stays as it is without a popup
  isSubMenuVisible = true;
  currentSubMenu = s;
  target->setShown(true);
}

void MainMenuManager::CloseSubMenu() {
  isSubMenuVisible = false;
  if (SceneObject* p = popup(currentSubMenu, false)) p->setShown(false);
}

void MainMenuManager::handleBackMenu() {
  // An open popup uses up the key press, and the screen under it stays. Only the next press moves
  // back in the stack.
  if (isSubMenuVisible) {
    CloseSubMenu();
    return;
  }
  // With MAIN_MENU, MODE_SELCT_MENU and ENVIORNMENT_SELECTION stacked, one press drops the last
  // and shows MODE_SELCT_MENU again. showMenu is not used because it would push the screen a
  // second time. A single entry is never popped; the exit confirmation is shown instead.
  if (menusStack.size() >= 2) {
    const MenuNames top = menusStack.back();
    const MenuNames below = menusStack[menusStack.size() - 2];
    menusStack.pop_back();
    currentMenuName = previousMenuName = below;
    if (SceneObject* s = screen(top, false)) s->setShown(false);
    if (SceneObject* s = screen(below)) s->setShown(true);
    return;
  }
  if (exitMenu) exitMenu->setShown(true);
}

void MainMenuManager::HideExitMenu() {
  if (exitMenu) exitMenu->setShown(false);
}

void MainMenuManager::quitGame() { engine().quit(); }

void MainMenuManager::ToggleSound(bool isOn) {
  setMasterVolume(engine(), isOn ? 1.0f : 0.0f);
  const PlayerDataSerializeable* p = profile();
  // The quality level is applied here too. It follows the profile's isHighQuality, not isOn, and
  // is 1 without a profile.
  setQualityLevel(engine(), p && p->isHighQuality ? 5 : 1);
}

// The two flags are set together so that they are never both true. An index outside 0 to 2 leaves
// the steering as it was, and nothing is written to the profile.
void MainMenuManager::ChangeController(std::int32_t index) {
  switch (index) {
    case 0: DrivingSettings::useAccelerometer = false; DrivingSettings::useSteeringWheel = false; break;
    case 1: DrivingSettings::useAccelerometer = true; DrivingSettings::useSteeringWheel = false; break;
    case 2: DrivingSettings::useAccelerometer = false; DrivingSettings::useSteeringWheel = true; break;
    default: break;
  }
}

void MainMenuManager::StartMenuDrive() {
  showMenu(MenuNames::MODE_SELCT_MENU);
  AnalyticsScript::Send("MainMenuPlay");
}

void MainMenuManager::BackToStartMenu() { showMenu(MenuNames::MAIN_MENU); }

void MainMenuManager::openSettings() { showSubMenu(SubMenuNames::SETTING_MENU); }

// Both mountain scenes store environment 2; only the level number decides between them. A mode
// value that is not listed starts free mode with environment 3.
MainMenuManager::PlayStart MainMenuManager::SceneForMode(std::int32_t mode, std::int32_t levelNumber) {
  switch (static_cast<Mode>(mode)) {
    case Mode::LEVEL: return {MConstants::OffCityEnv, 1};
    case Mode::MOUNTAIN_LEVELS:
      return {MConstants::IsSnowMountainLevel(levelNumber) ? MConstants::MountainEnv : MConstants::MountainEnv6, 2};
    case Mode::TRUCK_PARKING: return {MConstants::PradoParking, 4};
    case Mode::FREE:
    default: return {MConstants::FreeModeEnv, 3};
  }
}

std::int32_t MainMenuManager::RankUpPoints(std::int32_t rank) {
  const std::int64_t r = std::max<std::int32_t>(rank, 1);
  // Rank 1 gives 500 * 1 * 2 = 1000 and rank 3 gives 6000; a rank below 1 counts as 1. The product
  // is formed in 64 bits so that the limit can apply before narrowing, which first happens at rank
  // 2072.
  return static_cast<std::int32_t>(std::min<std::int64_t>(500 * r * (r + 1), INT32_MAX));
}

namespace {
// The profile's current vehicle, or null (with an error naming `who`) when the
// selection does not name one of its trucks.
PlayerCar* currentCar(PlayerDataSerializeable& p, Component& who) {
  const std::int32_t n = p.CurrentSelectedVehicle;
  // The selection counts from 1, so 1 is CarsList[0]. Zero needs the first test: it would pass the
  // size test and then index before the list. The pointer returned refers to the profile's own
  // entry, not a copy.
  if (n < 1 || static_cast<std::size_t>(n) > p.CarsList.size()) {
    who.engine().log().error(describeComponent(who) + ": the profile's CurrentSelectedVehicle " + std::to_string(n) +
                             " is not one of its " + std::to_string(p.CarsList.size()) + " trucks");
    return nullptr;
  }
  return &p.CarsList[static_cast<std::size_t>(n - 1)];
}
}  // namespace

void MainMenuManager::openGameModesMenu() {
  PlayerDataSerializeable* p = profile();
  if (!p) {
    engine().log().error(describeComponent(*this) + ": there is no profile; play needs one");
    return;
  }
  PlayerCar* car = currentCar(*p, *this);
  if (!car) return;
  // A locked vehicle cannot be driven, so the tap turns into the offer to unlock it and nothing is
  // saved or loaded.
  if (car->isLocked) {
    openCarUnlockPopup();
    return;
  }
  const PlayStart start = SceneForMode(static_cast<std::int32_t>(MConstants::CurrentGameMode), MConstants::CurrentLevelNumber);
  p->CurrentEnvironment = start.environment;
  // Saved before the scene change begins, so the stored environment already matches the scene
  // being loaded. The owner exists here, because profile() returned non-null.
  PlayerDataController::Instance->Save();
  if (Instance) Instance->showSubMenu(SubMenuNames::LOADING);
  engine().loadSceneInBackground(start.scene);
}

void MainMenuManager::openCarUnlockPopup() {
  PlayerDataSerializeable* p = profile();
  if (!p) return;
  PlayerCar* car = currentCar(*p, *this);
  if (!car) return;
  // Unlocking costs gold, so a cash shortage noted by an earlier upgrade attempt is cleared first.
  // Gold equal to the price is enough: 500 gold opens the unlock popup for a price of 500.
  OutOfCashMenu::isCashShort = false;
  if (p->PlayerGold >= car->UnlockPrice) {
    showSubMenu(SubMenuNames::CAR_UNLOCK_POPUP);
  } else {
    OutOfCashMenu::isCarBuy = true;
    showSubMenu(SubMenuNames::OUT_OF_CASH);
  }
}

void MainMenuManager::openCarUpGradePopup() {
  PlayerDataSerializeable* p = profile();
  if (!p) return;
  PlayerCar* car = currentCar(*p, *this);
  if (!car) return;
  // Upgrades are paid in cash, not gold, and cash equal to the price is enough.
  if (p->PlayerCash < car->UpgradePrice) {
    // The popup tells the missing cash (isCarBuy is left as it was).
    OutOfCashMenu::isCashShort = true;
    showSubMenu(SubMenuNames::OUT_OF_CASH);
  } else {
    showSubMenu(SubMenuNames::CAR_UPGRADE_POPUP);
  }
}

void MainMenuManager::RateUs() {
  engine().openUrl(MConstants::RATE_US);
  AnalyticsScript::Send("Rate Us");
}

void MainMenuManager::YoutubeSubscribe() {
  engine().openUrl(std::string(QM_VIDEO_CHANNEL_URL) + "?sub_confirmation=1");
  AnalyticsScript::Send("Youtube");
}

void MainMenuManager::FB() {
  engine().openUrl(QM_SOCIAL_PAGE_URL);
  AnalyticsScript::Send("FB");
}

void MainMenuManager::MoreGames() {
  showSubMenu(SubMenuNames::MORE_GAMES);
  AnalyticsScript::Send("More Games");
}

void MainMenuManager::PrivacyPolicyGame() {
  showSubMenu(SubMenuNames::PRIVACY_POLICY);
  AnalyticsScript::Send("Privacy Policy");
}

void MainMenuManager::OpenPrivacyPolicy() { engine().openUrl(QM_PRIVACY_POLICY_URL); }

void MainMenuManager::ShowLeaderBoard() { AnalyticsScript::Send("Leaderboard"); }

void MainMenuManager::AdGold() {
  showSubMenu(SubMenuNames::FREE_GOLD_POPUP);
  AnalyticsScript::Send("FreeGold", {{"position", "MainMenu"}});
}

void MainMenuManager::FreeGoldVideo() {
  // The flag is static and keeps its last value, so it is cleared before the video starts to keep
  // the reward from counting as a level unlock.
  AdsManager::isUnLockLevel = false;
  if (AdsManager::instance) AdsManager::instance->ShowRewardedAdd();
}

void MainMenuManager::shareText() {
  const std::string intentClass = "android.content.Intent";
  AndroidIntent intent(intentClass);
  // The action and the extra keys are read from Android's Intent class rather than written out
  // here. With the type text/plain, the intent is meant for apps that accept shared text.
  intent.setAction(AndroidBridge::GetStatic(intentClass, "ACTION_SEND"));
  intent.setType("text/plain");
  intent.putExtra(AndroidBridge::GetStatic(intentClass, "EXTRA_SUBJECT"), subject);
  intent.putExtra(AndroidBridge::GetStatic(intentClass, "EXTRA_TEXT"), body);
  engine().system<AndroidBridge>().startActivity(intent);
}

void MainMenuManager::refreshPromoData() {
  // The drawn record is kept in promo so that a later tap opens the game on show. With none left,
  // promo is null and the picture is hidden.
  promo = drawUnclickedPromotion(engine());
  if (!promoImage) return;
  promoImage->object().setShown(promo != nullptr);
  if (!promo) return;
  // Ids count from 1, so Id 3 uses promoSpriteList[2]. An Id outside the list is reported, and the
  // image keeps the sprite it had.
  if (promo->Id >= 1 && static_cast<std::size_t>(promo->Id) <= promoSpriteList.size()) {
    promoImage->sprite = promoSpriteList[static_cast<std::size_t>(promo->Id - 1)];
  } else {
    engine().log().error(describeComponent(*this) + ": promoSpriteList has no picture for promoted game " +
                         std::to_string(promo->Id));
  }
}

void MainMenuManager::PromoteGame() {
  // The entry drawn, not the first of the list with its Id: entries may share one.
  if (const std::shared_ptr<PromoDataSerializeableScript> shown = promo; shown && PromoDataController::Instance)
    markAndOpenPromotion(engine(), *shown, describeComponent(*this));
  // Drawn again after the marking, so the game just opened no longer counts as unclicked.
  refreshPromoData();
  AnalyticsScript::Send("PromoClicked");
}

std::int32_t MainMenuManager::promoId() const { return promo ? promo->Id : 0; }

}  // namespace qm
