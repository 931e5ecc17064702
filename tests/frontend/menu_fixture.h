#pragma once
// The menu tests' fixture: an engine on tests/data running FrontMenu (the menu
// scene's tree without drawing, on the FrontProfileOwner profile), with a
// recording ad manager whose readiness the test chooses.

#include "frontend/LevelSelectionMenuManager.h"
#include "frontend/MainMenuManager.h"
#include "frontend/OutOfCashMenu.h"
#include "level/HudMenuManager.h"
#include "monetisation/AdsManager.h"
#include "platform/analytics/analytics.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// Records the menu's ad calls. A rewarded request with `videoReady` plays a video
// that is watched to the end and routes its reward as the ad manager does; without
// it the no-video popup opens.
class MenuAds : public AdsManager {
 public:
  bool menuAdReady = false;
  bool videoReady = false;
  std::vector<std::string> calls;
  void setPosition(bool gamePlay) override { calls.push_back(gamePlay ? "setPosition(true)" : "setPosition(false)"); }
  bool isMenuAdReadyToShow() override {
    calls.push_back("isMenuAdReadyToShow");
    return menuAdReady;
  }
  void showChartBoostInterstial() override { calls.push_back("showChartBoostInterstial"); }
  void ShowRewardedAdd() override {
    calls.push_back(isUnLockLevel ? "ShowRewardedAdd(unlock)" : "ShowRewardedAdd(gold)");
    if (!MainMenuManager::Instance) return;
    if (!videoReady) {
      MainMenuManager::Instance->showSubMenu(SubMenuNames::NO_VIDEO_POPUP);
    } else if (isUnLockLevel) {
      if (LevelSelectionMenuManager::Instance) LevelSelectionMenuManager::Instance->UnlockLevel();
    } else {
      MainMenuManager::Instance->showSubMenu(SubMenuNames::CONGRATS_POPUP);
    }
  }
  static void reflect(TypeBuilder<MenuAds>&) {}
};

class FrontMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { resetStatics(); }
  void TearDown() override {
    engine.reset();
    resetStatics();
  }

  // Enters the menu scene. On the first call the engine is made, with the recording
  // ad manager unless `withAds` is false; `tweak` (saved) adjusts the profile first.
  void enter(const std::function<void(PlayerDataSerializeable&)>& tweak = {}, bool withAds = true) {
    if (!engine) {
      Registry::global().add<MenuAds>("MenuAds");
      engine = makeEngine();
      if (withAds) {
        SceneObject& o = engine->createObject("Ads");
        ads = &o.addComponent<MenuAds>();
        engine->keepAcrossLoads(o);
      }
    }
    if (tweak) {
      if (!PlayerDataController::Instance) engine->instantiate(engine->templateAsset("FrontProfileOwner"));
      tweak(profile());
      PlayerDataController::Instance->Save();
    }
    ASSERT_EQ(engine->loadSceneNow("FrontMenu"), "");
    engine->frame(1.0 / 60.0);
  }

  MainMenuManager& menu() { return *MainMenuManager::Instance; }
  PlayerDataSerializeable& profile() { return PlayerDataController::Instance->playerData; }
  SceneObject& at(const std::string& path) { return objectAt(*engine, path); }
  bool shown(const std::string& path) { return at(path).shown(); }
  std::string text(const std::string& path) { return at(path).getComponent<Text>()->text; }
  float fill(const std::string& path) { return at(path).getComponent<Image>()->fillAmount(); }
  // Clicks a button; fails the test when the button refuses the click.
  void click(const std::string& path) {
    Button* b = at(path).getComponent<Button>();
    ASSERT_NE(b, nullptr) << path;
    EXPECT_TRUE(b->click()) << "refused: " << path;
  }
  void frames(int n) { runFrames(*engine, n); }
  // "Name key=value ..." of the events sent so far.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& e : engine->system<AnalyticsService>().sent()) {
      std::string line = e.name;
      for (const auto& [k, v] : e.params) line += " " + k + "=" + v;
      out.push_back(line);
    }
    return out;
  }
  bool sent(const std::string& line) {
    for (const std::string& e : events()) {
      if (e == line) return true;
    }
    return false;
  }
  // The shown one of the four screens, or "" when none or several are shown.
  std::string shownScreen() {
    std::string found;
    for (const char* s : {"MainMenu", "ModeSelection", "LevelSelection", "Garage"}) {
      if (!shown(std::string("Canvas/") + s)) continue;
      if (!found.empty()) return "";
      found = s;
    }
    return found;
  }
  // The shown popups, by object name.
  std::vector<std::string> shownPopups() {
    std::vector<std::string> out;
    for (const auto& p : at("Canvas/Popups").children()) {
      if (p->shown()) out.push_back(p->name());
    }
    return out;
  }

  std::unique_ptr<Engine> engine;
  MenuAds* ads = nullptr;
};

}  // namespace qm::test
