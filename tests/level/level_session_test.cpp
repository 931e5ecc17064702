// The level session: catalogue and laps, HUD and timer, the level end with its
// rewards and frontier, retry, skip, next level, and the pause menu.

#include "frontend/MainMenuManager.h"
#include "level/GameOverMenuManager.h"
#include "level/HudMenuManager.h"
#include "level/IndicatorController.h"
#include "level/LevelsManager.h"
#include "level/PauseMenuManager.h"
#include "level/Timer.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"
#include "tests/support/gameplay_fixture.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>

namespace qm::test {
namespace {

using Mode = MConstants::GAME_MODES;
using ::testing::ElementsAre;

// Records the ad calls of the level session; answers "ready" when told to.
class FakeAds : public AdsManager {
 public:
  // Both readiness questions below give this answer. It starts false, so a level end finds no ad
  // unless a test sets it first.
  bool ready = false;
  // In call order. Tests that match the whole list clear it just before the step they look at,
  // since starting the scene may already have added calls.
  std::vector<std::string> calls;
  void RequestInterstitial() override { calls.push_back("RequestInterstitial"); }
  void RequestBanner() override { calls.push_back("RequestBanner"); }
  void setPosition(bool gamePlay) override { calls.push_back(gamePlay ? "setPosition(true)" : "setPosition(false)"); }
  bool isGamePlayAdReadyToShow() override {
    calls.push_back("isGamePlayAdReadyToShow");
    return ready;
  }
  void ShowPlacementAd() override { calls.push_back("ShowPlacementAd"); }
  void ShowPauseVideoAd() override { calls.push_back("ShowPauseVideoAd"); }
  bool ShowPlacementAdForReset() override {
    calls.push_back("ShowPlacementAdForReset");
    return ready;
  }
  static void reflect(TypeBuilder<FakeAds>&) {}
};

// Each start() builds a scene, and a test may call it several times, once for each case of its
// table. References and pointers taken from one scene must not be used after the next start().
class LevelSession : public GameplayScene {
 protected:
  // Starts the test city scene in `mode` at `level`; `profile` adjusts the
  // profile (saved) before the scene loads; without a profile owner when null.
  void start(Mode mode, int level, std::function<void(PlayerDataSerializeable&)> profile = [](auto&) {},
             bool withAds = false) {
    // Runs on every start, so some tests add the same name several times; that has to stay
    // harmless.
    Registry::global().add<FakeAds>("FakeAds");
    Setup setup;
    setup.mode = mode;
    setup.level = level;
    setup.profile = std::move(profile);
    // Work that must come before the scene is loaded. The ads object is marked to be kept across
    // loads, or loading the test city would take it away before the level could call it.
    setup.beforeLoad = [this, withAds](Engine& e) {
      MConstants::OffCityEnv = "TestCityLevel";
      if (!withAds) return;
      SceneObject& adsObject = e.createObject("Ads");
      // Not owned here: the component belongs to the engine's object. A start without ads leaves
      // this pointer as it was, so only tests that pass withAds may use it.
      ads = &adsObject.addComponent<FakeAds>();
      e.keepAcrossLoads(adsObject);
    };
    startScene("TestCityLevel", setup);
    MConstants::isGameStarted = true;  // no start sequence in this scene
  }
  GameOverMenuManager& levelEnd() { return *objectAt(*engine, "LevelEnd").getComponent<GameOverMenuManager>(); }
  // Flattens each sent event to its name followed by " key=value" for each parameter, such as
  // "level_complete level_index=4". An event without parameters is its bare name, such as
  // "PauseResume".
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& e : engine->system<AnalyticsService>().sent()) {
      std::string line = e.name;
      for (const auto& [k, v] : e.params) line += " " + k + "=" + v;
      out.push_back(line);
    }
    return out;
  }
  // The result goes into the flag first, because GameOver() takes no argument and the level end
  // reads win or loss from there.
  void endLevel(bool win) {
    MConstants::isPlayerWin = win;
    HudMenuManager::instance->GameOver();
  }
  FakeAds* ads = nullptr;
};

// ---- catalogue ---------------------------------------------------------------------------

TEST(Levels, LapCountByRankBand) {
  const std::vector<std::int32_t> five = {1, 2, 3, 4, 5};
  struct Case {
    int rank;
    std::vector<std::int32_t> list;
    std::optional<int> laps;
  };
  // As the list holds 1 to 5 in order, the lap count also tells which entry was taken: ranks 1-2
  // the first, 3-5 the second, 6-8 the fourth, 9 and up the fifth. A list that is too short gives
  // no value instead of a nearby entry, and {1, 2} is too short even for rank 1.
  const Case cases[] = {{1, five, 1}, {2, five, 1}, {3, five, 2}, {5, five, 2}, {6, five, 4}, {8, five, 4},
                        {9, five, 5}, {20, five, 5}, {6, {1, 2, 3}, std::nullopt}, {9, {1, 2, 3, 4}, std::nullopt},
                        {1, {1, 2}, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(LevelsManager::LapsForRank(c.rank, c.list), c.laps) << "rank " << c.rank;
}

TEST_F(LevelSession, TheChosenLevelIsShownAndTheLapsFollowTheRank) {
  // Rank 6 is picked because its 4 laps differ from the 2 that stand when there is no profile, so
  // the check cannot pass on the default.
  start(Mode::LEVEL, 2, [](PlayerDataSerializeable& p) { p.Rank = 6; });
  EXPECT_TRUE(shown("Levels/PickUp"));
  EXPECT_FALSE(shown("Levels/Timed"));
  EXPECT_FALSE(shown("FreeWorld"));
  EXPECT_EQ(LevelsManager::instance->currentLevelsNumbersOfLaps, 4);
}

TEST_F(LevelSession, FreeRoamShowsItsWorldAndParkingItsBaysAndHidesTheButtons) {
  start(Mode::FREE, 1);
  EXPECT_TRUE(shown("FreeWorld"));
  EXPECT_FALSE(shown("ParkingWorld"));
  start(Mode::TRUCK_PARKING, 1);
  EXPECT_TRUE(shown("FreeWorld"));
  EXPECT_TRUE(shown("ParkingWorld"));
  EXPECT_FALSE(objectAt(*engine, "HUD/ResetButton").getComponent<Image>()->enabled());
}

TEST_F(LevelSession, WithoutAProfileTheLapsStayTwo) {
  // A null adjuster makes an empty std::function, which start() takes to mean no profile owner, so
  // there is no rank to choose laps by.
  start(Mode::LEVEL, 1, nullptr);
  EXPECT_EQ(LevelsManager::instance->currentLevelsNumbersOfLaps, 2);
}

TEST_F(LevelSession, MissionTextIsTheLevelsOrOneOfTheTwoFreeRoamTexts) {
  start(Mode::LEVEL, 1);
  EXPECT_EQ(text("HUD/Mission"), "Collect three bins in a minute.");
  start(Mode::LEVEL, 2);
  EXPECT_EQ(text("HUD/Mission"), "Mission Statement");
  start(Mode::FREE, 1);
  // Either text may come up in free roam, so the check has to accept both.
  EXPECT_THAT(text("HUD/Mission"),
              ::testing::AnyOf("Collect garbage from multiple places and then go to the junkyard.",
                               "Pick up the trash bin from different places until the truck is full then go to the "
                               "junkyard for recycling."));
}

// ---- HUD and timer -----------------------------------------------------------------------

TEST_F(LevelSession, HudStartResetsTheLevelFlagsAndCounters) {
  // Made true beforehand, so that the check after the start cannot pass just because nothing ever
  // set it.
  MConstants::isPassengerMissed = true;
  start(Mode::TRUCK_PARKING, 1);
  EXPECT_FALSE(MConstants::isPassengerMissed);
  EXPECT_FALSE(MConstants::isGameOver);
  EXPECT_EQ(text("HUD/Damage"), "0 / 4");
  EXPECT_EQ(text("HUD/Cars"), "0");
  EXPECT_EQ(text("HUD/Pos"), "1/6 Pos");
  EXPECT_TRUE(shown("HUD/Fuel"));
  start(Mode::LEVEL, 1);
  EXPECT_FALSE(shown("HUD/Fuel"));
  // Only the first number follows the call; the field of six stays.
  HudMenuManager::instance->updatePos(3);
  EXPECT_EQ(text("HUD/Pos"), "3/6 Pos");
}

TEST(Timer, DisplayIsWholeMinutesAndSeconds) {
  struct Case {
    float seconds;
    const char* text;
  };
  // Fractions are cut off, not rounded: 125.7 s is 2 minutes and 5.7 s, shown as 02 : 05, and
  // 59.99 s stays at 00 : 59. There is no hour part, so 3600 s reads 60 : 00.
  for (const Case c : {Case{125.7f, "02 : 05"}, Case{60, "01 : 00"}, Case{59.99f, "00 : 59"}, Case{0, "00 : 00"},
                       Case{3600, "60 : 00"}}) {
    EXPECT_EQ(Timer::Format(c.seconds), c.text) << c.seconds;
  }
}

TEST_F(LevelSession, ATimedMissionCountsDownAndRunsOutWithTimeOver) {
  start(Mode::LEVEL, 1);
  // The clock starts one frame in: 60 s less a frame.
  EXPECT_EQ(text("HUD/Clock"), "00 : 59");
  // 60 s less one frame less 30 s leaves about 29.98 s, which is cut to 29. The second 30 s then
  // carries the clock past zero by that same frame.
  runSeconds(*engine, 30.0);
  EXPECT_EQ(text("HUD/Clock"), "00 : 29");
  EXPECT_FALSE(shown("LevelEnd"));
  runSeconds(*engine, 30.0);
  EXPECT_EQ(text("HUD/Clock"), "00 : 00");
  EXPECT_TRUE(MConstants::isTimeOver);
  EXPECT_TRUE(shown("LevelEnd"));
  EXPECT_EQ(text("LevelEnd/Reason"), "TIME OVER!");
}

TEST_F(LevelSession, ASurvivalMissionWinsWhenTheTimeRunsOut) {
  start(Mode::LEVEL, 3);
  // Half a second beyond the minute, so the end does not hang on how the frame times add up.
  // Running out of time sets the win flag here and must leave isTimeOver false, unlike level 1.
  runSeconds(*engine, 60.5);
  EXPECT_TRUE(MConstants::isPlayerWin);
  EXPECT_FALSE(MConstants::isTimeOver);
  EXPECT_TRUE(shown("LevelEnd/Complete"));
}

TEST_F(LevelSession, UntimedLevelsAndOtherModesCountUp) {
  for (Mode mode : {Mode::FREE, Mode::TRUCK_PARKING}) {
    start(mode, 4);
    EXPECT_EQ(text("HUD/Clock"), "00 : 00");
    // The extra 0.2 s keeps the reading clear of a whole second, where frame rounding could tip it
    // to 01 : 04.
    runSeconds(*engine, 65.2);
    EXPECT_EQ(text("HUD/Clock"), "01 : 05");
  }
  start(Mode::LEVEL, 4);
  runSeconds(*engine, 65.2);
  EXPECT_EQ(text("HUD/Clock"), "01 : 05");
}

TEST_F(LevelSession, TheTimerWaitsForTheStartAndStopsAtTheEnd) {
  start(Mode::LEVEL, 4);
  MConstants::isGameStarted = false;
  runSeconds(*engine, 5.0);
  // One frame was already on the clock when start() returned, so five seconds of waiting must
  // leave 1/60 s, not zero.
  EXPECT_NEAR(Timer::Instance->elapsed(), 1.0 / 60.0, 1e-6);
  MConstants::isGameStarted = true;
  runSeconds(*engine, 5.0);
  endLevel(true);
  const float atEnd = Timer::Instance->elapsed();
  runSeconds(*engine, 5.0);
  // Exact equality is right for these floats: a stopped clock is not added to at all, so the value
  // must be the very same.
  EXPECT_EQ(Timer::Instance->elapsed(), atEnd);
}

TEST_F(LevelSession, StarsByTimeLeft) {
  start(Mode::LEVEL, 1);
  Level& level = *LevelsManager::Current();
  // With a limit of 100 s, the seconds played are also the percentage used. The cases leave 30.1,
  // 29.9, 15.1 and 14.8 s, which puts the steps between stars near 30 and 15 percent left. None of
  // them reaches 100 s, so the level does not end on the way.
  level.time = 100;
  struct Case {
    double elapsed;
    int stars;
  };
  for (const Case c : {Case{69.9, 3}, Case{70.1, 2}, Case{84.9, 2}, Case{85.2, 1}}) {
    // The cases share one scene, so the clock must go back before each; otherwise the second would
    // be judged at 140 s.
    Timer::Instance->resetTime();
    runSeconds(*engine, c.elapsed, 0.02);
    EXPECT_EQ(Timer::Instance->getStars(), c.stars) << c.elapsed;
  }
}

TEST_F(LevelSession, APickUpLevelFinishedWithoutThePickUpIsLostTwoSecondsLater) {
  struct Case {
    bool picked;
    bool won;
    const char* reason;
  };
  for (const Case c : {Case{false, false, "YOU MISSED TO PICK THE TRASH BIN!"}, Case{true, true, ""}}) {
    start(Mode::LEVEL, 2);
    MConstants::isPassengerPicked = c.picked;
    // Only the pick-up flag is set before this call, and the win flag is settled during the wait.
    // The runs of 1.95 s and 0.1 s fall on either side of the two-second delay.
    HudMenuManager::instance->GameComplete();
    runSeconds(*engine, 1.95);
    EXPECT_FALSE(shown("LevelEnd"));
    runSeconds(*engine, 0.1);
    EXPECT_TRUE(shown("LevelEnd"));
    EXPECT_EQ(MConstants::isPlayerWin, c.won);
    EXPECT_EQ(text("LevelEnd/Reason"), c.reason);
  }
}

TEST_F(LevelSession, RetryingAfterAMissedPickUpThenCrashingShowsTheCrash) {
  start(Mode::LEVEL, 2);
  HudMenuManager::instance->GameComplete();
  runSeconds(*engine, 2.1);
  ASSERT_EQ(text("LevelEnd/Reason"), "YOU MISSED TO PICK THE TRASH BIN!");
  objectAt(*engine, "LevelEnd/Menu/Retry").getComponent<Button>()->click();
  // Lets the reload asked for by the click take effect, so the crash below ends a new attempt. A
  // missed pick-up remembered from the first attempt would show the wrong reason.
  engine->frame(1.0 / 60.0);
  endLevel(false);
  EXPECT_EQ(text("LevelEnd/Reason"), "CRASHED!");
}

TEST_F(LevelSession, ParkingFuelLastsTwoHundredSeconds) {
  start(Mode::TRUCK_PARKING, 1);
  // 199 s and then 1.1 s more bracket the 200 s mark. The larger step of 0.02 s cuts the number of
  // frames in this long run.
  runSeconds(*engine, 199.0, 0.02);
  EXPECT_FALSE(MConstants::isGameOver);
  runSeconds(*engine, 1.1, 0.02);
  EXPECT_TRUE(MConstants::isGameOver);
  EXPECT_FALSE(MConstants::isPlayerWin);
  // An empty tank has no reason of its own: it is reported with the same text as a crash.
  EXPECT_EQ(text("LevelEnd/Reason"), "CRASHED!");
}

TEST_F(LevelSession, TheParkingRingFillsInOneAndAQuarterSeconds) {
  start(Mode::TRUCK_PARKING, 1);
  HudMenuManager& hud = *HudMenuManager::instance;
  // The ring is shown by hand, so that finding it hidden at the end proves the HUD put it away
  // when the fill was complete.
  hud.fillImage->object().setShown(true);
  hud.Fill = true;
  runSeconds(*engine, 1.2);
  EXPECT_TRUE(hud.Fill);
  // Filling in 1.25 s means 0.8 a second, so 1.2 s gives 0.96. At 1.3 s the ring is full, and the
  // HUD clears Fill itself.
  EXPECT_NEAR(hud.fillImage->fillAmount(), 0.96f, 0.02f);
  runSeconds(*engine, 0.1);
  EXPECT_FALSE(hud.Fill);
  EXPECT_FALSE(shown("HUD/Ring"));
}

TEST_F(LevelSession, ASecondGameOverDoesNotRunTheLevelEndAgain) {
  start(Mode::LEVEL, 4);
  endLevel(true);
  const std::int32_t cash = profile().PlayerCash;
  // The opposite result is used on purpose: a second run of the level end would add both a payment
  // and a level_fail event.
  endLevel(false);
  EXPECT_EQ(profile().PlayerCash, cash);
  EXPECT_EQ(events().size(), 1u);
}

// ---- level end ---------------------------------------------------------------------------

TEST(LevelEnd, FloatToTimeFormats) {
  struct Case {
    float t;
    const char* format;
    const char* text;
  };
  // 75.25 s is 1 minute, 15 s and a quarter. Formats without a minute part drop the minute and put
  // a colon before the fraction, so "00.00" gives 15:25. The fraction has as many digits as the
  // format: 2, 25 or 250. A format outside the known set gives "error", and "0:00" without its #
  // is one of those.
  const Case cases[] = {
      {75.25f, "0:00.00", "1:15.25"},   {75.25f, "00.00", "15:25"},    {75.25f, "0:00.0", "1:15.2"},
      {75.25f, "0:00.000", "1:15.250"}, {75.25f, "#0:00", "1:15"},     {75.25f, "#00:00", "01:15"},
      {75.25f, "#0:00.0", "1:15.2"},    {75.25f, "#0:00.00", "1:15.25"}, {75.25f, "#0:00.000", "1:15.250"},
      {75.25f, "#0.0", "15:2"},         {5.5f, "00.0", "05:5"},          {5.5f, "00.000", "05:500"},
      {5.5f, "#00.000", "05:500"},      {605.0f, "#0:00", "10:05"},      {75.25f, "0:00", "error"},
      {75.25f, "", "error"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameOverMenuManager::FloatToTime(c.t, c.format), c.text) << c.format;
}

TEST(LevelEnd, WinGoldBands) {
  struct Band {
    int level, low, high;
  };
  // A fixed seed, so a failure comes back with the same draws on the next run.
  Random random(3);
  // Both ends of a band are allowed. Levels 13 and 40 share one band, so the reward stops growing
  // there.
  for (const Band b : {Band{1, 800, 999}, Band{3, 800, 999}, Band{4, 2200, 2499}, Band{7, 3000, 3999},
                       Band{12, 8000, 9999}, Band{13, 15000, 19999}, Band{40, 15000, 19999}}) {
    for (int i = 0; i < 200; ++i) {
      const int gold = GameOverMenuManager::WinGold(b.level, random);
      ASSERT_GE(gold, b.low) << "level " << b.level;
      ASSERT_LE(gold, b.high) << "level " << b.level;
    }
  }
}

TEST_F(LevelSession, EveryLevelEndPaysCashAndExperienceAndSaves) {
  struct Case {
    Mode mode;
    int level;
    bool win;
    int goldLow, goldHigh;
    std::vector<std::string> events;
  };
  // Cash and experience are the same for every row, so the table holds only what differs: gold and
  // the event. A free roam loss still pays 20 to 49 gold but sends nothing, a free roam win counts
  // as level_complete, and mountain events end in _m.
  const Case cases[] = {
      {Mode::LEVEL, 4, true, 2200, 2499, {"level_complete level_index=4"}},
      {Mode::LEVEL, 4, false, 0, 0, {"level_fail level_index=4"}},
      {Mode::MOUNTAIN_LEVELS, 2, true, 800, 999, {"level_complete_m level_index=2"}},
      {Mode::MOUNTAIN_LEVELS, 2, false, 0, 0, {"level_fail_m level_index=2"}},
      {Mode::FREE, 1, false, 20, 49, {}},
      {Mode::FREE, 1, true, 800, 999, {"level_complete level_index=1"}},
      {Mode::TRUCK_PARKING, 1, false, 0, 0, {"level_fail level_index=1"}},
  };
  for (const Case& c : cases) {
    start(c.mode, c.level, [](PlayerDataSerializeable& p) {
      // Both frontiers lie above every level in the table, so no win here opens a new level.
      p.LastUnlockedLevel = 9;
      p.LastUnlockedMountainLevel = 9;
    });
    // Parking draws its start number when the truck spawns; this scene spawns none.
    MConstants::CurrentLevelNumber = c.level;
    // A copy, because the level end changes the profile and the gains below are differences from
    // this state.
    const PlayerDataSerializeable before = profile();
    endLevel(c.win);
    const PlayerDataSerializeable& after = profile();
    const std::string what = std::string(c.win ? "win" : "loss") + " in mode " + std::to_string(static_cast<int>(c.mode));
    EXPECT_GE(after.PlayerCash - before.PlayerCash, 500) << what;
    EXPECT_LE(after.PlayerCash - before.PlayerCash, 999) << what;
    EXPECT_GE(after.xpoints - before.xpoints, 200) << what;
    EXPECT_LE(after.xpoints - before.xpoints, 299) << what;
    const int gold = after.PlayerGold - before.PlayerGold;
    EXPECT_GE(gold, c.goldLow) << what;
    EXPECT_LE(gold, c.goldHigh) << what;
    // The label shows what this level end paid, not the player's new total.
    EXPECT_EQ(text("LevelEnd/Gold"), std::to_string(gold)) << what;
    EXPECT_EQ(events(), c.events) << what;
    EXPECT_EQ(shown("LevelEnd/Complete"), c.win) << what;
    EXPECT_EQ(shown("LevelEnd/Fail"), !c.win) << what;
    // Saved: a fresh load of the file sees the same cash.
    PlayerDataController::Instance->Load();
    EXPECT_EQ(profile().PlayerCash, after.PlayerCash) << what;
  }
}

TEST_F(LevelSession, WinningMovesTheFrontierAndTheMarkerAndMayAskForARating) {
  struct Case {
    Mode mode;
    int level, frontier, marker;
    bool rated;
    int newFrontier, newMarker;
    bool prompt;
  };
  // The frontier moves only when the level won is the frontier itself: level 2 with the frontier
  // at 5 leaves it at 5, while the marker still goes from 2 to 3. The rating prompt shows after
  // city level 5 and mountain level 8, but not once isRateUSDone is set.
  const Case cases[] = {
      {Mode::LEVEL, 3, 3, 3, false, 4, 4, false},  {Mode::LEVEL, 5, 5, 5, false, 6, 6, true},
      {Mode::LEVEL, 5, 5, 5, true, 6, 6, false},   {Mode::LEVEL, 2, 5, 2, false, 5, 3, false},
      {Mode::MOUNTAIN_LEVELS, 8, 8, 8, false, 9, 9, true},
  };
  for (const Case& c : cases) {
    start(c.mode, c.level, [&](PlayerDataSerializeable& p) {
      // Both campaigns get the same numbers, and the checks below read only the one that belongs
      // to the mode played.
      p.LastUnlockedLevel = p.LastUnlockedMountainLevel = c.frontier;
      p.currentSelectLevel = p.currentSelectMountainLevel = c.marker;
      p.isRateUSDone = c.rated;
    });
    endLevel(true);
    const bool city = c.mode == Mode::LEVEL;
    EXPECT_EQ(city ? profile().LastUnlockedLevel : profile().LastUnlockedMountainLevel, c.newFrontier);
    EXPECT_EQ(city ? profile().currentSelectLevel : profile().currentSelectMountainLevel, c.newMarker);
    EXPECT_EQ(shown("LevelEnd/RateUs"), c.prompt) << "level " << c.level;
  }
}

TEST_F(LevelSession, TheSkipOfferNeedsALostCampaignFrontierLevelAndFourThousandGold) {
  struct Case {
    Mode mode;
    int gold;
    int level, cityFrontier, mountainFrontier;
    bool win;
    bool offer;
  };
  // The first row meets every condition and the next three each break one: a single gold too few,
  // a win, a level below the frontier. A lost city level pays no gold, so exactly 4000 is still
  // 4000 when the offer is decided. In mountain mode even 9000 gold at the frontier brings no
  // offer.
  const Case cases[] = {
      {Mode::LEVEL, 4000, 3, 3, 1, false, true},   {Mode::LEVEL, 3999, 3, 3, 1, false, false},
      {Mode::LEVEL, 4000, 3, 3, 1, true, false},   {Mode::LEVEL, 4000, 2, 3, 1, false, false},
      {Mode::LEVEL, 4000, 2, 3, 2, false, true},   // either frontier counts
      {Mode::MOUNTAIN_LEVELS, 9000, 3, 3, 3, false, false},
  };
  for (const Case& c : cases) {
    start(c.mode, c.level, [&](PlayerDataSerializeable& p) {
      p.PlayerGold = c.gold;
      p.LastUnlockedLevel = c.cityFrontier;
      p.LastUnlockedMountainLevel = c.mountainFrontier;
    });
    endLevel(c.win);
    EXPECT_EQ(shown("LevelEnd/Skip"), c.offer) << c.gold << " gold, level " << c.level;
  }
}

TEST_F(LevelSession, SkippingTakesFourThousandUnlocksTheNextLevelAndReturnsToTheMenu) {
  start(Mode::LEVEL, 3, [](PlayerDataSerializeable& p) {
    p.PlayerGold = 4000;
    p.LastUnlockedLevel = 3;
    p.currentSelectLevel = 3;
  });
  endLevel(false);
  // Read after the level end and before the click, so the difference is the price of the skip
  // alone.
  const std::int32_t gold = profile().PlayerGold;
  objectAt(*engine, "LevelEnd/Menu/SkipYes").getComponent<Button>()->click();
  EXPECT_EQ(profile().PlayerGold, gold - 4000);
  EXPECT_EQ(profile().LastUnlockedLevel, 4);
  EXPECT_EQ(profile().currentSelectLevel, 4);
  EXPECT_EQ(MConstants::CurrentLevelNumber, 4);
  EXPECT_TRUE(MainMenuManager::isGoToGrage);
  engine->frame(1.0 / 60.0);
  EXPECT_EQ(engine->sceneName(), "UIScene");
  // Reads the profile back from its file, which shows that the skip was saved and not just changed
  // in memory.
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().PlayerGold, gold - 4000);  // saved
}

TEST_F(LevelSession, NextLevelAsksTheMenuForTheRightScreen) {
  struct Case {
    Mode mode;
    int level;
    bool campaign, mountain, garage, modes;
  };
  // The garage is asked for in every row but the last: after level 15 the modes screen takes its
  // place, while the campaign flag stays set.
  const Case cases[] = {{Mode::LEVEL, 3, true, false, true, false},
                        {Mode::MOUNTAIN_LEVELS, 3, false, true, true, false},
                        {Mode::FREE, 1, false, false, true, false},
                        {Mode::LEVEL, 15, true, false, false, true}};
  for (const Case& c : cases) {
    start(c.mode, c.level);
    // No level end has run in this test, so the panel and its menu are shown by hand to reach the
    // button.
    objectAt(*engine, "LevelEnd").setShown(true);
    objectAt(*engine, "LevelEnd/Menu").setShown(true);
    objectAt(*engine, "LevelEnd/Menu/Next").getComponent<Button>()->click();
    EXPECT_EQ(MainMenuManager::isGoToCampaign, c.campaign);
    EXPECT_EQ(MainMenuManager::isGoToMountain, c.mountain);
    EXPECT_EQ(MainMenuManager::isGoToGrage, c.garage);
    EXPECT_EQ(MainMenuManager::isModeScreen, c.modes);
    EXPECT_EQ(engine->sceneName(), "UIScene");  // a click between frames loads at once
  }
}

TEST_F(LevelSession, RetryReloadsTheEnvironmentsSceneAndSendsTheStartEvent) {
  // Environment 1 brings Retry back to the test city scene; the next test uses a number that leads
  // to no scene.
  start(Mode::LEVEL, 2, [](PlayerDataSerializeable& p) { p.CurrentEnvironment = 1; });
  endLevel(false);
  objectAt(*engine, "LevelEnd/Menu/Retry").getComponent<Button>()->click();
  // Checked before the next frame, so the event is known to go out with the click and not after
  // the reload.
  EXPECT_EQ(events().back(), "level_start level_index=2");
  engine->frame(1.0 / 60.0);
  EXPECT_EQ(engine->sceneName(), "TestCityLevel");
  EXPECT_FALSE(shown("LevelEnd"));
}

TEST_F(LevelSession, RetryWithAnUnknownEnvironmentLoadsNothingButSendsItsEvent) {
  start(Mode::LEVEL, 2, [](PlayerDataSerializeable& p) { p.CurrentEnvironment = 9; });
  endLevel(false);
  // A Ref turns false once its object is gone. Still holding after the frame, it shows that the
  // old scene was not replaced, even though the loading screen was put up.
  const Ref<SceneObject> hud(objectAt(*engine, "HUD"));
  levelEnd().Retry();
  engine->frame(1.0 / 60.0);
  EXPECT_TRUE(hud);
  EXPECT_TRUE(shown("HUD/Loading"));
  EXPECT_EQ(events().back(), "level_start level_index=2");
}

TEST_F(LevelSession, RatingButtons) {
  // Winning level 5 at the frontier, with no rating given yet, is what brings up the prompt.
  start(Mode::LEVEL, 5, [](PlayerDataSerializeable& p) { p.LastUnlockedLevel = p.currentSelectLevel = 5; });
  endLevel(true);
  ASSERT_TRUE(shown("LevelEnd/RateUs"));
  levelEnd().RateUSURL();
  EXPECT_FALSE(shown("LevelEnd/RateUs"));
  EXPECT_TRUE(profile().isRateUSDone);
  EXPECT_THAT(engine->device().openedUrls, ElementsAre(MConstants::RATE_US));
}

TEST_F(LevelSession, WithoutAProfileNothingIsPaidButTheResultShows) {
  start(Mode::LEVEL, 1, nullptr);
  endLevel(true);
  EXPECT_TRUE(shown("LevelEnd/Complete"));
  EXPECT_NE(text("LevelEnd/Gold"), "");
  // With no profile to pay into, no save file may be written either.
  EXPECT_FALSE(std::filesystem::exists(engine->dataDirectory() / "GameState.Gd"));
}

TEST_F(LevelSession, TheLevelEndIsInTheSavedFileAndTheAnalyticsFile) {
  start(Mode::LEVEL, 4);
  endLevel(true);
  const std::int32_t cash = profile().PlayerCash;
  const std::int32_t gold = profile().PlayerGold;
  const auto file = engine->dataDirectory() / "GameState.Gd";
  // The game's own program reads the save in a separate process, so the numbers compared below
  // come from the file and not from this process's memory.
  const ProcessResult shown = runProcess({QM_GAME_EXE, "save", "show", file.string()},
                                         engine->dataDirectory() / "save-show.log");
  ASSERT_EQ(shown.status, 0) << shown.output;
  const Value saved = Value::parseJson(shown.output);
  EXPECT_EQ(saved.find("PlayerCash")->asInt(), cash);
  EXPECT_EQ(saved.find("PlayerGold")->asInt(), gold);
  EXPECT_EQ(saved.find("xpoints")->asInt(), profile().xpoints);

  std::ifstream lines(engine->dataDirectory() / "analytics.jsonl");
  std::string last;
  // The file holds one JSON event a line, so the last line read is the latest event.
  for (std::string line; std::getline(lines, line);) last = line;
  const Value event = Value::parseJson(last);
  EXPECT_EQ(event.find("event")->asString(), "level_complete");
  // Event parameters are stored as text, hence "4" and not a number.
  EXPECT_EQ(event.find("params")->find("level_index")->asString(), "4");
}

// ---- ads ---------------------------------------------------------------------------------

TEST_F(LevelSession, APlacementAdComesOneSecondIntoTheLevelEndBehindItsCover) {
  // The empty braces make an empty std::function and not the default adjuster, so this level runs
  // without a profile owner.
  start(Mode::LEVEL, 4, {}, /*withAds=*/true);
  ads->ready = true;
  // Drops the calls made while the scene started, so the lists below hold only those of the level
  // end.
  ads->calls.clear();
  endLevel(true);
  EXPECT_TRUE(shown("LevelEnd/AdCover"));
  EXPECT_FALSE(shown("LevelEnd/Menu"));
  // 0.95 s and then 0.1 s more bracket the one-second delay. Readiness is asked once, at the start
  // of it, and not again before the ad is shown.
  runSeconds(*engine, 0.95);
  EXPECT_THAT(ads->calls, ElementsAre("isGamePlayAdReadyToShow"));
  runSeconds(*engine, 0.1);
  EXPECT_THAT(ads->calls, ElementsAre("isGamePlayAdReadyToShow", "ShowPlacementAd"));
  EXPECT_FALSE(shown("LevelEnd/AdCover"));
  EXPECT_TRUE(shown("LevelEnd/Menu"));
}

TEST_F(LevelSession, WithoutAnAdTheLevelEndMenuShowsAtOnce) {
  // The fake's ready stays false here, so there is nothing to wait for and no cover is needed.
  start(Mode::LEVEL, 4, {}, /*withAds=*/true);
  endLevel(true);
  EXPECT_TRUE(shown("LevelEnd/Menu"));
  EXPECT_FALSE(shown("LevelEnd/AdCover"));
}

// ---- pause -------------------------------------------------------------------------------

TEST_F(LevelSession, PauseNearlyStopsTheClockAndSilencesAndResumeRestores) {
  start(Mode::LEVEL, 4, {}, /*withAds=*/true);
  // Showing the object is all it takes to pause: no method is called. The clock slows to a
  // thousandth instead of stopping, so frames still move time on a little.
  objectAt(*engine, "Pause").setShown(true);
  EXPECT_DOUBLE_EQ(engine->timeScale(), 0.001);
  EXPECT_FLOAT_EQ(masterVolume(*engine), 0.0f);
  EXPECT_EQ(ads->calls.back(), "ShowPauseVideoAd");
  objectAt(*engine, "Pause/Resume").getComponent<Button>()->click();
  EXPECT_FALSE(shown("Pause"));
  EXPECT_DOUBLE_EQ(engine->timeScale(), 1.0);
  EXPECT_FLOAT_EQ(masterVolume(*engine), 1.0f);
  EXPECT_EQ(events().back(), "PauseResume");
}

TEST_F(LevelSession, ResumeKeepsTheSoundOffWhenThePlayerTurnedItOff) {
  start(Mode::LEVEL, 4, [](PlayerDataSerializeable& p) { p.isSoundOn = false; });
  objectAt(*engine, "Pause").setShown(true);
  // The pause has already put the volume at zero, so this checks that Resume does not raise it to
  // 1 against the profile's setting.
  objectAt(*engine, "Pause").getComponent<PauseMenuManager>()->Resume();
  EXPECT_FLOAT_EQ(masterVolume(*engine), 0.0f);
}

TEST_F(LevelSession, PauseContinueAndRetryLeaveWithANormalClock) {
  start(Mode::LEVEL, 4);
  // Set beforehand so that Continue has something to clear; a flag left true would send the menu
  // to that screen.
  MainMenuManager::isGoToGrage = true;
  objectAt(*engine, "Pause").setShown(true);
  objectAt(*engine, "Pause").getComponent<PauseMenuManager>()->Continue();
  EXPECT_FALSE(MainMenuManager::isGoToGrage);
  // Checked before the next frame: the normal clock is back at once and does not depend on the
  // menu scene having loaded.
  EXPECT_DOUBLE_EQ(engine->timeScale(), 1.0);
  engine->frame(1.0 / 60.0);
  EXPECT_EQ(engine->sceneName(), "UIScene");
  EXPECT_EQ(events().back(), "PauseExit");

  start(Mode::LEVEL, 4, [](PlayerDataSerializeable& p) { p.CurrentEnvironment = 1; });
  objectAt(*engine, "Pause").setShown(true);
  objectAt(*engine, "Pause").getComponent<PauseMenuManager>()->Retry();
  EXPECT_EQ(events().back(), "PauseRetry");
  EXPECT_TRUE(engine->sceneLoadPending());
  // Taken while the load is still pending. Both scenes have the same name, so only the old HUD
  // going away proves that a reload took place.
  const Ref<SceneObject> oldHud(objectAt(*engine, "HUD"));
  engine->frame(1.0 / 60.0);  // the background load lands at the end of this frame
  EXPECT_FALSE(oldHud);
  EXPECT_EQ(engine->sceneName(), "TestCityLevel");
  EXPECT_DOUBLE_EQ(engine->timeScale(), 1.0);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// The profile is the only difference between the two rounds. With it, the level's one listed
// opponent and the indicator are switched off; without it, both are left as the scene made them.
TEST(LevelOpponents, AProfileWithModeOneRacesAloneAndHidesTheIndicator) {
  for (const bool withProfile : {true, false}) {
    // Statics outlive an engine, so each round starts from clean ones. At the end of the round the
    // engine goes first and the statics are reset after it.
    resetStatics();
    MConstants::CurrentGameMode = MConstants::GAME_MODES::LEVEL;
    auto engine = makeEngine();
    if (withProfile) engine->keepAcrossLoads(engine->instantiate(engine->templateAsset("TestProfileOwner")));
    loadScene(*engine, R"({"objects": [
      {"name": "Session", "components": [{"type": "LevelsManager", "Levels": ["L1"]}]},
      {"name": "L1", "shown": false, "components": [{"type": "Level", "smartCarList": ["L1/AI"]}],
       "children": [{"name": "AI"}]},
      {"name": "Indicator", "components": [{"type": "IndicatorController"}]}
    ]})");
    engine->frame(1.0 / 60.0);
    // shownSelf() is the object's own switch. It is asked because L1 starts hidden, and a child's
    // overall visibility would also depend on its parent.
    EXPECT_EQ(objectAt(*engine, "L1/AI").shownSelf(), !withProfile);
    EXPECT_EQ(objectAt(*engine, "Indicator").shownSelf(), !withProfile);
    engine.reset();
    resetStatics();
  }
}

}  // namespace
}  // namespace qm::test
