// The garage: the carousel with its wrap and switch lock, the drive-off, the stat
// bars, buying and upgrading with and without the money, the watch-video offer, the
// variant garage, and the two reward popups.

#include "frontend/VehicleMenuManager.h"
#include "frontend/VehicleMenuManagerOffRoad.h"
#include "platform/anim/animator.h"
#include "tests/frontend/menu_fixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the garage screen of the menu scene through its buttons and reads the outcome back from
// labels, image fills and the shown state of scene objects. A test enters through openGarage,
// which saves an adjusted profile before the scene loads, or walks there itself, and then compares
// the visible trucks and buttons with the profile that PlayerDataController holds. Where a test
// calls Load after an action, the values that follow come from the stored profile, so they show
// what was written and not just what was changed in memory. The switch lock, the drive-off and the
// loading bar advance with the frames a test runs, so clicks without frames between them happen at
// the same game time.
class Garage : public FrontMenuTest {
 protected:
  // Into the garage in free roam (mode 1 goes straight there).
  void openGarage(const std::function<void(PlayerDataSerializeable&)>& tweak = [](auto&) {}) {
    // The tweak runs after the level is set, so a test can override the unlocked level too.
    enter([&](PlayerDataSerializeable& p) {
      p.LastUnlockedLevel = 5;  // free roam unlocked
      tweak(p);
    });
    click("Canvas/MainMenu/Play");
    click("Canvas/ModeSelection/FreeRoam");
    // A fatal assertion returns from this helper alone, so the calling test would still go on to
    // its next line.
    ASSERT_EQ(shownScreen(), "Garage");
  }
  // Needs a loaded menu scene, so call it after enter or openGarage.
  VehicleMenuManager& garage() { return *at("Canvas/Garage").getComponent<VehicleMenuManager>(); }
  // Truck numbers start at 1 like CurrentSelectedVehicle, so truck n belongs to CarsList[n - 1]:
  // truck 2 is CarsList[1].
  std::string truck(int n) { return "GarageWorld/Trucks/Truck" + std::to_string(n); }
  // The numbers of the shown display trucks.
  std::vector<int> shownTrucks() {
    // A list rather than a single number, so that two trucks shown at once, or none, fails a
    // comparison.
    std::vector<int> out;
    for (int n = 1; n <= 5; ++n) {
      if (shown(truck(n))) out.push_back(n);
    }
    return out;
  }
  std::string actions() {
    std::string s;
    // The names are joined in this fixed order with single spaces: a locked truck reads "Buy
    // CarLock", and nothing shown gives an empty string.
    for (const char* a : {"Buy", "Upgrade", "FullyUpgraded", "CarLock"}) {
      if (shown(std::string("Canvas/Garage/") + a)) s += std::string(s.empty() ? "" : " ") + a;
    }
    return s;
  }
};

TEST_F(Garage, OpensOnTheProfilesTruckWithItsAnimator) {
  openGarage([](PlayerDataSerializeable& p) { p.CurrentSelectedVehicle = 3; });
  EXPECT_THAT(shownTrucks(), ElementsAre(3));
  EXPECT_TRUE(at(truck(3)).getComponent<Animator>()->enabled());
  EXPECT_EQ(garage().currentCar, 3);
  EXPECT_EQ(actions(), "Buy CarLock");
  EXPECT_EQ(text("Canvas/Garage/Buy/Price"), "8000");
  // The upgrade price is filled in although its button is hidden for a locked truck.
  EXPECT_EQ(text("Canvas/Garage/Upgrade/Price"), "300");
  // Leaving hides the truck; coming back shows it on its display spot.
  menu().handleBackMenu();
  EXPECT_THAT(shownTrucks(), IsEmpty());
  click("Canvas/ModeSelection/FreeRoam");
  EXPECT_THAT(shownTrucks(), ElementsAre(3));
  const Vec3 p = at(truck(3)).position();
  EXPECT_NEAR(p.x, -24.36f, 1e-3f);
  EXPECT_NEAR(p.z, 13.45f, 1e-3f);
}

TEST_F(Garage, CarouselWrapsIgnoresTapsDuringTheLockAndDrivesTheOutgoingTruckOff) {
  // Starting on the last of five trucks makes one Next wrap to truck 1, and the later Previous
  // wraps back to 5.
  openGarage([](PlayerDataSerializeable& p) { p.CurrentSelectedVehicle = 5; });
  click("Canvas/Garage/Next");
  EXPECT_EQ(garage().currentCar, 1);
  EXPECT_EQ(profile().CurrentSelectedVehicle, 1);
  EXPECT_EQ(actions(), "Upgrade");  // the new truck's buttons at once
  click("Canvas/Garage/Next");       // within the lock: ignored
  click("Canvas/Garage/Previous");
  EXPECT_EQ(garage().currentCar, 1);
  // The outgoing truck drives to the drive-off point; the incoming one appears
  // when it gets there.
  EXPECT_THAT(shownTrucks(), ElementsAre(5));
  // Two bounds on the timing: after 1.4 s the drive-off has ended but the lock still holds, and
  // 0.2 s later, at 1.6 s in all, the lock is open. A change to either duration in the garage can
  // break these lines.
  runSeconds(*engine, 1.4);
  EXPECT_THAT(shownTrucks(), ElementsAre(1));
  // The hidden truck has to be back on the display spot, or it would appear at the drive-off point
  // when it is chosen again.
  EXPECT_NEAR(at(truck(5)).position().x, -24.36f, 1e-3f);  // parked again
  EXPECT_TRUE(garage().isReset);
  EXPECT_FALSE(garage().isMoveAble);
  runSeconds(*engine, 0.2);
  EXPECT_TRUE(garage().isMoveAble);
  click("Canvas/Garage/Previous");
  EXPECT_EQ(garage().currentCar, 5);
  // Not saved until play.
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().CurrentSelectedVehicle, 5);
}

TEST_F(Garage, StatBars) {
  struct Case {
    float speed, acc, ctrl, n2o;
    float now[4], next[4];
  };
  // The first row worked out: speed 110 on a scale of 220 fills 0.5, and one upgrade of 10 percent
  // makes it 121, or 0.55. Acceleration 20 of 50 gives 0.4 and then 0.44. In the second row the
  // next value would be 1.1.
  const Case cases[] = {
      {110, 20, 50, 40, {0.5f, 0.4f, 0.5f, 0.4f}, {0.55f, 0.44f, 0.55f, 0.44f}},
      {220, 50, 100, 100, {1, 1, 1, 1}, {1, 1, 1, 1}},  // capped by the widget
      {0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  // The order must match the columns of now and next, since one index reads all three.
  const char* stats[] = {"Speed", "Acceleration", "Control", "N2O"};
  openGarage();
  for (const Case& c : cases) {
    // Truck 1 is the selected one in the untweaked profile. Its entry is changed in memory, so the
    // bars need refreshContent to follow.
    PlayerCar& car = profile().CarsList[0];
    car.Speed = c.speed;
    car.Acceleration = c.acc;
    car.Control = c.ctrl;
    car.N2O = c.n2o;
    garage().refreshContent();
    for (int i = 0; i < 4; ++i) {
      const std::string bar = std::string("Canvas/Garage/Stats/") + stats[i];
      EXPECT_NEAR(fill(bar + "/Now"), c.now[i], 1e-5f) << stats[i] << " " << c.speed;
      EXPECT_NEAR(fill(bar + "/Next"), c.next[i], 1e-5f) << stats[i] << " " << c.speed;
    }
  }
}

TEST_F(Garage, BuyingWithAndWithoutEnoughGold) {
  openGarage([](PlayerDataSerializeable& p) {
    p.CurrentSelectedVehicle = 2;  // 5000 gold
    p.PlayerGold = 3200;
  });
  // The stale flag must not leak into the purchase: the popup has to ask for gold, not cash.
  OutOfCashMenu::isCashShort = true;  // left from an upgrade
  click("Canvas/Garage/Buy");
  EXPECT_THAT(shownPopups(), ElementsAre("OutOfCash"));
  EXPECT_TRUE(OutOfCashMenu::isCarBuy);
  EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/RequiredLabel"), "You need more gold:");
  // The price less the gold held: 5000 - 3200 = 1800.
  EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/Required/Value"), "1800");
  EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/Total/Value"), "3200");
  click("Canvas/Popups/OutOfCash/Panel/No");
  EXPECT_EQ(profile().PlayerGold, 3200);
  EXPECT_TRUE(profile().CarsList[1].isLocked);

  profile().PlayerGold = 6000;
  click("Canvas/Garage/Buy");
  EXPECT_THAT(shownPopups(), ElementsAre("CarUnlock"));
  EXPECT_EQ(text("Canvas/Popups/CarUnlock/Panel/Price/Value"), "5000");
  click("Canvas/Popups/CarUnlock/Panel/Yes");
  EXPECT_THAT(shownPopups(), IsEmpty());
  // 6000 - 5000 = 1000, taken on the confirmation in the popup.
  EXPECT_EQ(profile().PlayerGold, 1000);
  EXPECT_FALSE(profile().CarsList[1].isLocked);
  EXPECT_EQ(actions(), "Upgrade");
  EXPECT_EQ(text("Canvas/TopBar/Gold/Value"), "1000");
  EXPECT_EQ(events().back(), "Unlock CarId=2");
  PlayerDataController::Instance->Load();
  EXPECT_FALSE(profile().CarsList[1].isLocked);
  EXPECT_EQ(profile().PlayerGold, 1000);
}

TEST_F(Garage, FiveUpgradesMakeTheTruckFullyUpgraded) {
  openGarage([](PlayerDataSerializeable& p) {
    p.CarsList[0].Speed = 100;
    p.PlayerCash = 450;  // four and a half upgrades at 100
  });
  // An upgrade costs 100 cash at each step and multiplies the speed by 1.1: 100, 110, 121, 133.1,
  // 146.41. Four of them leave 450 - 400 = 50.
  for (int i = 1; i <= 4; ++i) {
    click("Canvas/Garage/Upgrade");
    EXPECT_THAT(shownPopups(), ElementsAre("CarUpgrade"));
    EXPECT_EQ(text("Canvas/Popups/CarUpgrade/Panel/Price/Value"), "100");
    click("Canvas/Popups/CarUpgrade/Panel/Yes");
  }
  // A reference into the live profile, so it follows the later upgrade. After Load the entry is
  // fetched again instead of reusing it.
  const PlayerCar& car = profile().CarsList[0];
  EXPECT_NEAR(car.Speed, 146.41f, 1e-2f);
  EXPECT_EQ(car.UpgradeLevel, 4);
  EXPECT_FALSE(car.isFullyUpgraded);
  EXPECT_EQ(profile().PlayerCash, 50);
  EXPECT_EQ(text("Canvas/TopBar/Cash/Value"), "50");
  // Out of money for the fifth: the out-of-money popup tells the missing cash,
  // nothing is spent.
  click("Canvas/Garage/Upgrade");
  EXPECT_THAT(shownPopups(), ElementsAre("OutOfCash"));
  EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/RequiredLabel"), "You need more cash:");
  // Both numbers are 50 here: 100 - 50 is missing, and 50 is what the player holds.
  EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/Required/Value"), "50");
  EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/Total/Value"), "50");
  EXPECT_EQ(at("Canvas/Popups/OutOfCash/Panel/Required/Icon").getComponent<Image>()->sprite, "textures/ui/cash.png");
  EXPECT_EQ(car.UpgradeLevel, 4);
  menu().CloseSubMenu();
  profile().PlayerCash = 100;
  click("Canvas/Garage/Upgrade");
  click("Canvas/Popups/CarUpgrade/Panel/Yes");
  EXPECT_EQ(car.UpgradeLevel, 5);
  EXPECT_TRUE(car.isFullyUpgraded);
  // 100 * 1.1^5 is about 161.05.
  EXPECT_NEAR(car.Speed, 100 * std::pow(1.1f, 5.0f), 1e-2f);
  EXPECT_EQ(actions(), "FullyUpgraded");
  EXPECT_EQ(events().back(), "Upgrade CarId=1");
  PlayerDataController::Instance->Load();
  EXPECT_TRUE(profile().CarsList[0].isFullyUpgraded);
}

TEST_F(Garage, WatchVideoForGoldPaysThroughTheRewardPopup) {
  openGarage();
  // The reward is routed by this flag: left true, a finished video would unlock a level instead of
  // offering gold. The garage has to clear it before it asks for the video.
  AdsManager::isUnLockLevel = true;
  click("Canvas/Garage/WatchVideo");
  EXPECT_FALSE(AdsManager::isUnLockLevel);
  EXPECT_THAT(shownPopups(), ElementsAre("NoVideo"));
  // The event goes out with the tap, even though no video was ready.
  EXPECT_EQ(events().back(), "ShowRewardedAdd Positon=Garage");
  ads->videoReady = true;
  // 980 plus the reward of 50 gives the 1030 expected after Collect.
  profile().PlayerGold = 980;
  click("Canvas/Garage/WatchVideo");
  EXPECT_THAT(shownPopups(), ElementsAre("Congrats"));
  EXPECT_EQ(text("Canvas/Popups/Congrats/Panel/Price/Value"), "50");
  click("Canvas/Popups/Congrats/Panel/Collect");
  EXPECT_THAT(shownPopups(), IsEmpty());
  EXPECT_EQ(text("Canvas/TopBar/Gold/Value"), "1030");
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().PlayerGold, 1030);
}

TEST_F(Garage, RankUpPopupShowsTheNextRankAndPaysOnCollect) {
  // Set before enter, because the menu takes up the request while it opens.
  MainMenuManager::isRankUp = true;
  enter([](PlayerDataSerializeable& p) { p.PlayerGold = 100; });
  EXPECT_THAT(shownPopups(), ElementsAre("LevelUp"));
  // The popup shows the rank to be reached, while the profile is still at rank 1 until Collect.
  EXPECT_EQ(text("Canvas/Popups/LevelUp/Panel/Rank/Value"), "2");
  EXPECT_EQ(text("Canvas/Popups/LevelUp/Panel/Price/Value"), "50");
  click("Canvas/Popups/LevelUp/Panel/Collect");
  EXPECT_EQ(text("Canvas/TopBar/Rank/Value"), "2");
  EXPECT_EQ(text("Canvas/TopBar/Gold/Value"), "150");
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().Rank, 2);
  EXPECT_EQ(profile().PlayerGold, 150);
}

TEST_F(Garage, PlayStartsTheModesSceneBehindTheLoadingPopup) {
  // Points the campaign at a small test scene, so that the load can finish here.
  MConstants::OffCityEnv = "TestCityLevel";
  // Starts from another environment, so that the 1 read back below must have been written by Play.
  enter([](PlayerDataSerializeable& p) { p.CurrentEnvironment = 3; });
  click("Canvas/MainMenu/Play");
  click("Canvas/ModeSelection/Campaign");
  click("Canvas/LevelSelection/Levels/Level1");
  // The level button opens the garage on the next frame, so Play cannot be clicked before it.
  frames(1);
  click("Canvas/Garage/Play");
  EXPECT_THAT(shownPopups(), ElementsAre("Loading"));
  EXPECT_TRUE(engine->sceneLoadPending());
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().CurrentEnvironment, 1);  // saved before the load
  EXPECT_FLOAT_EQ(fill("Canvas/Popups/Loading/Panel/Bar/Fill"), 0.0f);
  // The menu runs one more frame behind the popup, whose bar fills by the frame's time.
  engine->frame(0.25);
  EXPECT_EQ(engine->sceneName(), "TestCityLevel");
  EXPECT_EQ(engine->sceneName(), "TestCityLevel");
}

TEST_F(Garage, LoadingBarFillsInOneSecondAndItsLabelBlinks) {
  enter();
  // Opened directly with no scene load pending, so the popup lives long enough to fill its bar.
  menu().showSubMenu(SubMenuNames::LOADING);
  const Text& label = *at("Canvas/Popups/Loading/Panel/Text").getComponent<Text>();
  EXPECT_TRUE(label.enabled());
  runSeconds(*engine, 0.5);
  EXPECT_NEAR(fill("Canvas/Popups/Loading/Panel/Bar/Fill"), 0.5f, 0.02f);
  EXPECT_FALSE(label.enabled());  // off from 0.3 s to 0.6 s
  // Now at 0.7 s, past the 0.6 s at which the label comes back on.
  runSeconds(*engine, 0.2);
  EXPECT_TRUE(label.enabled());
  // 1.1 s in all, so the fill must stop at 1 instead of running past it.
  runSeconds(*engine, 0.4);
  EXPECT_FLOAT_EQ(fill("Canvas/Popups/Loading/Panel/Bar/Fill"), 1.0f);
}

TEST_F(Garage, VariantGarageFallsBackToTheLastUnlockedTruck) {
  enter([](PlayerDataSerializeable& p) {
    p.CurrentSelectedVehicle = 4;  // locked
    p.LastUnlockedVehicle = 1;
  });
  // The variant garage on the garage screen in place of the main one.
  SceneObject& screen = at("Canvas/Garage");
  // Both managers would otherwise act on the same screen and the same trucks.
  screen.getComponent<VehicleMenuManager>()->setEnabled(false);
  auto& variant = screen.addComponent<VehicleMenuManagerOffRoad>();
  // Filled in carousel order, so that list position n - 1 is truck n. The component is added by
  // hand and gets its references here, before the screen opens.
  for (int n = 1; n <= 5; ++n) variant.GarageCars.push_back(objectRef(&at(truck(n))));
  variant.BuyButton = objectRef(&at("Canvas/Garage/Buy"));
  variant.carLock = objectRef(&at("Canvas/Garage/CarLock"));
  variant.BuyPrice = Ref<Text>(at("Canvas/Garage/Buy/Price").getComponent<Text>());
  // Opening the screen applies the fallback: truck 4 is locked, so the selection moves to truck 1.
  menu().showMenu(MenuNames::VEHICLE_MENU);
  EXPECT_EQ(profile().CurrentSelectedVehicle, 1);
  EXPECT_THAT(shownTrucks(), ElementsAre(1));
  EXPECT_FALSE(shown("Canvas/Garage/Buy"));
  // Wraps from 1 to 5. Unlike the main garage, the new truck is shown at once, with no drive-off
  // to wait for.
  variant.loadPreviousCar();
  EXPECT_EQ(variant.currentCar, 5);
  EXPECT_THAT(shownTrucks(), ElementsAre(5));
  EXPECT_TRUE(shown("Canvas/Garage/Buy"));
  EXPECT_EQ(text("Canvas/Garage/Buy/Price"), "20000");
  // Looking at a locked truck must not make it the fallback.
  EXPECT_EQ(profile().LastUnlockedVehicle, 1);
  variant.loadNextCar();  // within the 0.2 s lock
  EXPECT_EQ(variant.currentCar, 5);
  runSeconds(*engine, 0.25);
  variant.loadNextCar();
  EXPECT_EQ(variant.currentCar, 1);
  EXPECT_EQ(profile().LastUnlockedVehicle, 1);
}

}  // namespace
}  // namespace qm::test
