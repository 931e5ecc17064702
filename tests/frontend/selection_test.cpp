// Mode, level and environment selection: the free-roam lock, the arrival ad, the
// developer unlock, the level grid's states and taps, the unlock by video, and the
// environment purchase with and without enough gold.

#include "frontend/EnviornmentSelectionMenu.h"
#include "frontend/LevelUIController.h"
#include "frontend/ModeSelectionMenu.h"
#include "tests/frontend/menu_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using G = MConstants::GAME_MODES;
using State = LevelUIController::State;

// Level numbers are one-based, as in the names of the grid's buttons; callers append child names
// such as "/Lock" to reach a button's parts.
std::string levelPath(int n) { return "Canvas/LevelSelection/Levels/Level" + std::to_string(n); }

// Opens the level grid by real clicks and reads each button's state back from the scene objects,
// so the tests compare what is drawn and not what the controller reports about itself.
class Selection : public FrontMenuTest {
 protected:
  // The grid of `mode` with that frontier and selection.
  void openGrid(G mode, int last, int selected) {
    // Both ternaries yield the profile field itself, so the assignment lands in the chosen one.
    // Every mode other than LEVEL falls to the mountain pair, so pass only LEVEL or
    // MOUNTAIN_LEVELS.
    enter([&](PlayerDataSerializeable& p) {
      (mode == G::LEVEL ? p.LastUnlockedLevel : p.LastUnlockedMountainLevel) = last;
      (mode == G::LEVEL ? p.currentSelectLevel : p.currentSelectMountainLevel) = selected;
    });
    // Going through the two buttons also sets the game mode and leaves exactly two events behind,
    // which TappingLevels relies on when it counts them.
    click("Canvas/MainMenu/Play");
    click(mode == G::LEVEL ? "Canvas/ModeSelection/Campaign" : "Canvas/ModeSelection/Mountain");
  }
  // Turns the visible parts of button n into one state. Each state needs its full combination of
  // marks: a button showing both Current and Lock, for example, matches none of them and is
  // reported as a failure.
  State drawn(int n) {
    const std::string p = levelPath(n);
    const bool current = shown(p + "/Current"), free = shown(p + "/FreeLocked"), lock = shown(p + "/Lock");
    const bool interactable = at(p).getComponent<Button>()->interactable;
    const bool background = at(p).getComponent<Image>()->enabled();
    // The current level stays tappable but has its own background image switched off, which is
    // what separates it from a plain unlocked one besides the Current mark.
    if (current && !free && !lock && interactable && !background) return State::Current;
    // The level after the frontier must stay interactable, because a tap on it opens the unlock
    // popup.
    if (!current && free && !lock && interactable) return State::Unlockable;
    if (!current && !free && lock && !interactable) return State::Locked;
    if (!current && !free && !lock && interactable && background) return State::Unlocked;
    // The failure is recorded without stopping the test, so a value still has to be returned. A
    // caller expecting Locked would then compare equal, but the test fails all the same.
    ADD_FAILURE() << "level " << n << " shows no consistent state";
    return State::Locked;
  }
};

TEST_F(Selection, ModeButtonsSetTheModeAndOpenTheirScreen) {
  struct Case {
    const char* button;
    int id;
    G mode;
    std::string screen;
    // Empty when the mode opens a level grid: no level start is looked for then.
    std::string event;
  };
  const Case cases[] = {
      {"Campaign", 2, G::LEVEL, "LevelSelection", ""},
      {"Mountain", 3, G::MOUNTAIN_LEVELS, "LevelSelection", ""},
      {"Parking", 4, G::TRUCK_PARKING, "Garage", "level_start_d level_index=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Statics such as the current game mode outlive the engine, so both are reset; otherwise a
    // case could pass on what the previous one left behind.
    engine.reset();
    resetStatics();
    enter();
    click("Canvas/MainMenu/Play");
    click(std::string("Canvas/ModeSelection/") + c.button);
    frames(1);
    EXPECT_EQ(MConstants::CurrentGameMode, c.mode);
    EXPECT_EQ(shownScreen(), c.screen);
    EXPECT_TRUE(sent("SelectMode GameMode=" + std::to_string(c.id)));
    if (!c.event.empty()) {
      EXPECT_TRUE(sent(c.event));
    }
  }
  // Free roam is behind its lock on a new profile: the tap reaches the lock's
  // information; the mode itself still works when called.
  menu().handleBackMenu();
  // Relies on Parking being the last case: it went to the garage without a level grid, so a single
  // step back lands on mode selection.
  EXPECT_EQ(shownScreen(), "ModeSelection");
  click("Canvas/ModeSelection/FreeRoam/Lock");
  EXPECT_TRUE(shown("Canvas/ModeSelection/EndlessInfo"));
  click("Canvas/ModeSelection/EndlessInfo/Panel/Ok");
  EXPECT_FALSE(shown("Canvas/ModeSelection/EndlessInfo"));
  // Calling the operation directly goes round the lock that covers the button. Mode id 1 is free
  // roam, next to the ids 2 to 4 in the table.
  at("Canvas/ModeSelection").getComponent<ModeSelectionMenu>()->SelectMode(1);
  EXPECT_EQ(MConstants::CurrentGameMode, G::FREE);
  EXPECT_EQ(shownScreen(), "Garage");
}

TEST_F(Selection, FreeRoamLockFallsAtLevelFiveOfEitherMode) {
  struct Case {
    int city, mountain;
    bool locked;
  };
  // Level 4 in both modes keeps the lock; the other two cases each bring just one mode to 5, so
  // neither frontier is needed once the other has reached it.
  for (const Case c : {Case{4, 4, true}, Case{4, 5, false}, Case{5, 1, false}}) {
    engine.reset();
    resetStatics();
    enter([&](PlayerDataSerializeable& p) {
      p.LastUnlockedLevel = c.city;
      p.LastUnlockedMountainLevel = c.mountain;
    });
    click("Canvas/MainMenu/Play");
    EXPECT_EQ(shown("Canvas/ModeSelection/FreeRoam/Lock"), c.locked) << c.city << " " << c.mountain;
  }
}

TEST_F(Selection, ArrivalAdCoversTheScreenHalfASecondWhenOneIsDue) {
  enter();
  // Set before the click, since readiness is asked for on arrival at mode selection.
  ads->menuAdReady = true;
  click("Canvas/MainMenu/Play");
  EXPECT_THAT(shownPopups(), ElementsAre("ViewingAd"));
  // The two waits bracket the half second: the popup must still be up at 0.45 s and gone by 0.55
  // s, which leaves room for frame rounding.
  runSeconds(*engine, 0.45);
  EXPECT_THAT(shownPopups(), ElementsAre("ViewingAd"));
  runSeconds(*engine, 0.1);
  EXPECT_THAT(shownPopups(), IsEmpty());
  // The list is matched whole and in order: readiness is asked before the ad is shown, and an
  // extra ad call would fail the test too.
  EXPECT_THAT(ads->calls, ElementsAre("setPosition(false)", "isMenuAdReadyToShow", "showChartBoostInterstial"));

  ads->menuAdReady = false;
  menu().handleBackMenu();
  click("Canvas/MainMenu/Play");
  EXPECT_THAT(shownPopups(), IsEmpty());
}

TEST_F(Selection, DeveloperUnlockActsOnlyBeyondItsThreshold) {
  enter();
  click("Canvas/MainMenu/Play");
  const std::string unlock = "Canvas/ModeSelection/DeveloperUnlock";
  // Clicks exactly as often as the threshold says, after which the profile must still hold its
  // starting values. Only the one further click below unlocks, so the comparison is strictly
  // greater.
  for (int i = 1; i <= ModeSelectionMenu::kUnlockThreshold; ++i) click(unlock);
  EXPECT_TRUE(engine->log().contains(" Click " + std::to_string(ModeSelectionMenu::kUnlockThreshold)));
  EXPECT_EQ(profile().PlayerGold, 1000);
  EXPECT_EQ(profile().LastUnlockedLevel, 1);
  EXPECT_TRUE(shown("Canvas/ModeSelection/FreeRoam/Lock"));
  click(unlock);
  EXPECT_EQ(profile().LastUnlockedLevel, 15);
  EXPECT_EQ(profile().LastUnlockedMountainLevel, 15);
  EXPECT_EQ(profile().PlayerGold, 50000);
  EXPECT_EQ(profile().PlayerCash, 50000);
  EXPECT_EQ(text("Canvas/TopBar/Gold/Value"), "50000");
  EXPECT_FALSE(shown("Canvas/ModeSelection/FreeRoam/Lock"));
  // Reading the profile back from storage replaces the values in memory, so an unlock that was
  // never saved would show up here.
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().PlayerCash, 50000);  // saved
}

TEST_F(Selection, LevelGridStates) {
  struct Case {
    G mode;
    int last, selected;
    std::vector<State> states;  // buttons 1 .. 15
  };
  // Builds the 15 expected states from the first few and leaves the rest Locked. With frontier 3
  // and selection 2, the head gives levels 1 to 4 and levels 5 to 15 stay Locked.
  auto row = [](std::initializer_list<State> head) {
    std::vector<State> all(15, State::Locked);
    std::copy(head.begin(), head.end(), all.begin());
    return all;
  };
  const Case cases[] = {
      {G::LEVEL, 3, 2, row({State::Unlocked, State::Current, State::Unlocked, State::Unlockable})},
      {G::LEVEL, 1, 1, row({State::Current, State::Unlockable})},
      {G::MOUNTAIN_LEVELS, 2, 2, row({State::Unlocked, State::Current, State::Unlockable})},
      {G::LEVEL, 15, 15, std::vector<State>(15, State::Unlocked)},
  };
  for (const Case& c : cases) {
    engine.reset();
    resetStatics();
    openGrid(c.mode, c.last, c.selected);
    std::vector<State> want = c.states;
    // Needed for the last case, whose list is all Unlocked: level 15 becomes Current here. The
    // other rows already hold Current at this place. With the frontier at 15 there is no
    // Unlockable button, as no level follows.
    want[static_cast<std::size_t>(c.selected - 1)] = State::Current;
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(drawn(n), want[static_cast<std::size_t>(n - 1)]) << "level " << n;
    EXPECT_EQ(text(levelPath(7) + "/Number"), "7");
    EXPECT_EQ(MConstants::CurrentLevelNumber, c.selected);
  }
}

TEST_F(Selection, TappingLevels) {
  struct Case {
    G mode;
    int tapped;
    std::string screen;  // after the next frame
    std::vector<std::string> popups;
    std::string event;
    // The grid opens with level 2 selected, so 2 here means that the tap left the selection alone.
    int selectedAfter;
  };
  const Case cases[] = {
      {G::LEVEL, 1, "Garage", {}, "level_start level_index=1", 1},
      {G::LEVEL, 3, "Garage", {}, "level_start level_index=3", 3},
      {G::MOUNTAIN_LEVELS, 2, "Garage", {}, "level_start_m level_index=2", 2},
      {G::LEVEL, 4, "LevelSelection", {"LevelUnlock"}, "", 2},
      {G::LEVEL, 9, "LevelSelection", {}, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tapped);
    engine.reset();
    resetStatics();
    openGrid(c.mode, 3, 2);
    // A value that no case expects afterwards, so that finding 1 below proves the tap wrote it. A
    // mountain level sets 1 as well.
    profile().CurrentEnvironment = 3;
    // A locked button refuses the tap; its operation does nothing either.
    if (c.tapped > 4) {
      EXPECT_FALSE(at(levelPath(c.tapped)).getComponent<Button>()->click());
      // Calls the operation past the button's refusal, to show that the controller checks the lock
      // itself and does not depend on the button being disabled.
      at(levelPath(c.tapped)).getComponent<LevelUIController>()->Click();
    } else {
      click(levelPath(c.tapped));
    }
    EXPECT_EQ(shownScreen(), "LevelSelection");  // the garage waits for the next frame
    frames(1);
    EXPECT_EQ(shownScreen(), c.screen);
    EXPECT_THAT(shownPopups(), ::testing::ElementsAreArray(c.popups));
    if (c.event.empty()) {
      EXPECT_EQ(events().size(), 2u);  // only MainMenuPlay and SelectMode
    } else {
      EXPECT_TRUE(sent(c.event));
      EXPECT_EQ(MConstants::CurrentLevelNumber, c.tapped);
      EXPECT_EQ(profile().CurrentEnvironment, 1);
    }
    const PlayerDataSerializeable& p = profile();
    EXPECT_EQ(c.mode == G::LEVEL ? p.currentSelectLevel : p.currentSelectMountainLevel, c.selectedAfter);
  }
}

TEST_F(Selection, NextLevelByVideo) {
  openGrid(G::LEVEL, 3, 2);
  click(levelPath(4));
  // No video: the no-video popup, nothing unlocked.
  click("Canvas/Popups/LevelUnlock/Panel/Yes");
  // The missing video replaces the unlock popup with this one, which has to be closed before the
  // level is tapped again.
  EXPECT_THAT(shownPopups(), ElementsAre("NoVideo"));
  EXPECT_EQ(profile().LastUnlockedLevel, 3);
  click("Canvas/Popups/NoVideo/Panel/Ok");
  // A video watched to the end unlocks exactly one level; the selection moves by one.
  ads->videoReady = true;
  click(levelPath(4));
  click("Canvas/Popups/LevelUnlock/Panel/Yes");
  EXPECT_TRUE(AdsManager::isUnLockLevel);
  // The frontier goes from 3 to 4 and the selection from 2 to 3, so the newly opened level 4 is
  // not the selected one. The grid is redrawn in place, without reopening the screen.
  EXPECT_EQ(profile().LastUnlockedLevel, 4);
  EXPECT_EQ(profile().currentSelectLevel, 3);
  EXPECT_EQ(MConstants::CurrentLevelNumber, 3);
  EXPECT_EQ(drawn(3), State::Current);
  EXPECT_EQ(drawn(4), State::Unlocked);
  EXPECT_EQ(drawn(5), State::Unlockable);
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().LastUnlockedLevel, 4);  // saved
}

TEST_F(Selection, EnvironmentPurchase) {
  struct Case {
    const char* name;
    int env;
    int gold;
    std::vector<std::string> popups;
    std::string required, total;  // out-of-money figures
  };
  // The price is 1500. With 1000 gold, 500 is still required and the total shows the 1000 owned;
  // with exactly 1500 the purchase is allowed and leaves 0.
  const Case cases[] = {
      {"too little gold", 2, 1000, {"OutOfCash"}, "500", "1000"},
      {"enough gold", 2, 1500, {"EnvUnlock"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    resetStatics();
    // Starts as true so that the false expected below must come from the environment's out-of-cash
    // path.
    OutOfCashMenu::isCarBuy = true;
    openGrid(G::LEVEL, 1, 1);
    profile().PlayerGold = c.gold;
    EXPECT_TRUE(shown("Canvas/LevelSelection/Environments/Mountain/Lock"));
    EXPECT_EQ(text("Canvas/LevelSelection/Environments/Mountain/Lock/Price"), "1500");
    EXPECT_FALSE(shown("Canvas/LevelSelection/Environments/City/Lock"));
    click("Canvas/LevelSelection/Environments/Mountain");
    EXPECT_THAT(shownPopups(), ::testing::ElementsAreArray(c.popups));
    // The tap records the chosen environment even when the gold is short or the purchase is still
    // unconfirmed; the scene stays the same until Yes is clicked.
    EXPECT_EQ(profile().CurrentEnvironment, 2);
    EXPECT_EQ(engine->sceneName(), "FrontMenu");
    if (!c.required.empty()) {
      EXPECT_FALSE(OutOfCashMenu::isCarBuy);
      EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/Required/Value"), c.required);
      EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/Total/Value"), c.total);
      continue;
    }
    EXPECT_EQ(text("Canvas/Popups/EnvUnlock/Panel/Price/Value"), "1500");
    // Must come after resetStatics, which would undo it, and before Yes, which loads the scene by
    // this name.
    MConstants::MountainEnv = "TestCityLevel";  // stands in for the mountain scene of level 1
    click("Canvas/Popups/EnvUnlock/Panel/Yes");
    // A click between frames loads at once.
    EXPECT_EQ(engine->sceneName(), "TestCityLevel");
    EXPECT_EQ(profile().PlayerGold, 0);
    // Environment ids start at 1 and the list at 0, so environment 2 is entry 1.
    EXPECT_FALSE(profile().envioronmentList[1].isLocked);
    const auto ev = events();
    // Stops the test before the index below, where a size under 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], "SelectEnviroment Enviroment=2");
    EXPECT_EQ(ev.back(), "UnlockEnviroment Enviroment=2");
    PlayerDataController::Instance->Load();
    EXPECT_FALSE(profile().envioronmentList[1].isLocked);  // saved
  }
}

TEST_F(Selection, UnknownEnvironmentIsReportedAndChangesNothing) {
  openGrid(G::LEVEL, 1, 1);
  // Called directly with an id beyond the profile's four. The id has to be checked before anything
  // is written, since a valid choice is stored at once.
  at("Canvas/LevelSelection").getComponent<EnviornmentSelectionMenu>()->SelectEnviornMent(9);
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "environment 9 is not one of the profile's 4 environments"));
  EXPECT_EQ(profile().CurrentEnvironment, 1);
  EXPECT_THAT(shownPopups(), IsEmpty());
  EXPECT_FALSE(engine->sceneLoadPending());
}

TEST_F(Selection, ALevelButtonWithoutItsImagesIsReportedOnce) {
  openGrid(G::LEVEL, 3, 2);
  LevelUIController& b = *at(levelPath(2)).getComponent<LevelUIController>();
  b.currentImage.reset();
  b.lockImage.reset();
  // Clears earlier entries so that the count covers just the two refreshes. Two missing images and
  // two refreshes must still give a single error, which names the button's object.
  engine->log().clear();
  b.RefreshState();
  b.RefreshState();
  EXPECT_EQ(engine->log().count(LogLevel::Error), 1u);
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "Level2"));
  // The missing images affect the drawing alone: level 2 lies within the frontier of 3, so its tap
  // still leads to the garage.
  click(levelPath(2));
  frames(1);
  EXPECT_EQ(shownScreen(), "Garage");
}

}  // namespace
}  // namespace qm::test
