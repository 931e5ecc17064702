// The ad manager and its network wrapper on the simulated networks: the
// alternation by count, the first-run rule, the reset and pause ads, the
// rewarded-video routing, the network results and the wrapper's events.

#include "frontend/LevelSelectionMenuManager.h"
#include "frontend/MainMenuManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "monetisation/AdmobAds.h"
#include "monetisation/AdsManager.h"
#include "platform/ads/ad_simulator.h"
#include "platform/save/save_file.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

// SetUp only clears the statics, and each test calls start itself because the fills differ. The
// raw pointers lead into the present engine, and every start replaces them along with it.
class AdsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ad manager's turn count and unlock flag are static. Resetting them gives each test a
    // count of 2, which several tests rely on without setting it.
    resetStatics();
  }

  // The ad manager object on networks that fill as told and load at once, with a
  // profile (isNotFirstTime as given) and a menu with the level grid.
  void start(bool videoFills, bool admobFills, bool notFirstTime = true) {
    // A test may call this several times. The new engine is built before the old one is released,
    // and statics such as AdsManager::count are not reset here, so tests that need a given count
    // set it after start.
    engine = makeEngine();
    sim = &engine->system<AdSimulator>();
    // applyOption returns an error text, and an empty one means the option was accepted.
    ASSERT_EQ(sim->settings().applyOption("load=0,viewer=watch"), "");
    sim->settings().banner.fill = 1;
    // A fill of 1 or 0 makes every request succeed or fail for certain, so no test depends on
    // chance. The manager's rewarded video also follows this video fill.
    sim->settings().video.fill = videoFills ? 1 : 0;
    sim->settings().interstitial.fill = admobFills ? 1 : 0;
    // This is AdMob's own rewarded ad, which the wrapper requests. It is filled in every test that
    // uses start, whatever the two arguments say.
    sim->settings().rewarded.fill = 1;
    // Short times keep a watched ad well within the 5 seconds that finishShows runs.
    sim->settings().closeButtonSeconds = 1;
    sim->settings().skipButtonSeconds = 1;
    sim->settings().videoSeconds = 2;
    SceneObject& owner = engine->instantiate(engine->templateAsset("FrontProfileOwner"));
    // The menu scene is loaded further down, and without this the profile would go with the old
    // scene.
    engine->keepAcrossLoads(owner);
    profile().isNotFirstTime = notFirstTime;
    // Saved at once, so the file agrees with the profile in memory before a test compares later
    // saves against it.
    PlayerDataController::Instance->Save();
    SceneObject& o = engine->createObject("AdsManager");
    // Set before the first frame, so that the video network is initialised in test mode.
    o.addComponent<AdsManager>().testMode = true;
    o.addComponent<AdmobAds>();
    manager = AdsManager::instance.get();
    wrapper = AdmobAds::instance.get();
    // The menu scene (it finds the ad manager and makes no other), on its level
    // grid, whose unlock a rewarded video pays.
    ASSERT_EQ(engine->loadSceneNow("FrontMenu"), "");
    runFrames(*engine, 2);
    menu = MainMenuManager::Instance.get();
    ASSERT_NE(menu, nullptr);
    // Opening the level selection screen brings its manager into being. CloseSubMenu afterwards
    // leaves no popup open, so a popup seen by a test was opened by that test.
    menu->showMenu(MenuNames::ENVIORNMENT_SELECTION);
    runFrames(*engine, 1);
    levels = LevelSelectionMenuManager::Instance.get();
    ASSERT_NE(levels, nullptr);
    menu->CloseSubMenu();
    // Any error logged while the scene was being set up fails the test here, close to its cause.
    for (const LogEntry& e : engine->log().entries())
      if (e.level == LogLevel::Error) ADD_FAILURE() << e.text;
  }
  PlayerDataSerializeable& profile() { return PlayerDataController::Instance->playerData; }
  // Decodes the file on disk and not the profile in memory, so it shows whether a change was
  // really saved.
  PlayerDataSerializeable savedProfile() {
    return nrbf::decode(readWholeFile(engine->dataDirectory() / "GameState.Gd"), PlayerDataSerializeable::recordType());
  }
  int videoShows() const { return sim->stats("video").shows; }
  int admobShows() const { return sim->stats("interstitial").shows; }
  // Lets the shown ads run out (the simulated viewer watches them).
  void finishShows() { runSeconds(*engine, 5); }

  std::unique_ptr<Engine> engine;
  AdSimulator* sim = nullptr;
  AdsManager* manager = nullptr;
  AdmobAds* wrapper = nullptr;
  MainMenuManager* menu = nullptr;
  LevelSelectionMenuManager* levels = nullptr;
};

TEST_F(AdsManagerTest, StartUpRequestsTwoInterstitialsAndInitialisesTheVideoNetwork) {
  start(true, true);
  // Both requests are made during start. Tests that count requests later therefore compare against
  // a number taken beforehand, not against zero.
  EXPECT_EQ(sim->stats("interstitial").requests, 2) << "the wrapper's and the manager's";
  EXPECT_EQ(sim->stats("banner").requests, 1);
  EXPECT_TRUE(sim->videoInitialized());
  EXPECT_EQ(sim->videoGameId(), QM_VIDEO_ANDROID_GAME_ID);
  EXPECT_TRUE(sim->videoTestMode());
  EXPECT_TRUE(engine->log().contains("HandleAdLoaded event received."));
  EXPECT_EQ(sim->bannerPosition(), "top") << "the first banner shows itself at the top centre";
}

TEST_F(AdsManagerTest, PlacementAdsAlternateByCountParity) {
  struct Case {
    int count;
    bool video, admob;
    bool ready;         // isGamePlayAdReadyToShow
    const char* shown;  // what ShowPlacementAd shows
  };
  // An even count prefers the video network and an odd one AdMob, and the show falls back to the
  // other when the preferred one has nothing. The two methods differ in one row: at count 3 with
  // only video filled, the ready question answers no, yet ShowPlacementAd shows a video.
  const Case cases[] = {
      {2, true, true, true, "video"},   {3, true, true, true, "admob"},  {2, false, true, true, "admob"},
      {3, false, true, true, "admob"},  {2, true, false, true, "video"}, {3, true, false, false, "video"},
      {2, false, false, false, "none"}, {3, false, false, false, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << " video " << c.video << " admob " << c.admob);
    start(c.video, c.admob);
    // Set after start, since the previous case left the static count one higher.
    AdsManager::count = c.count;
    EXPECT_EQ(manager->isGamePlayAdReadyToShow(), c.ready);
    EXPECT_EQ(AdsManager::count, c.count) << "asking changes nothing";
    manager->ShowPlacementAd();
    EXPECT_EQ(AdsManager::count, c.count + 1) << "the turn is used up in every case";
    // The simulator is new for each case, so any count above zero belongs to this single call.
    const std::string shown = videoShows() ? "video" : admobShows() ? "admob" : "none";
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(videoShows() + admobShows(), 1);
  }
}

TEST_F(AdsManagerTest, BothNetworksReadyAtEveryLevelEndTakeTurnsStartingWithTheVideoNetwork) {
  start(true, true);
  std::string order;
  for (int i = 0; i < 4; ++i) {
    // The totals before the show tell which network the turn went to, as the counts grow over the
    // whole loop.
    const int v = videoShows(), a = admobShows();
    ASSERT_TRUE(manager->isGamePlayAdReadyToShow());
    manager->ShowPlacementAd();
    order += videoShows() > v ? 'V' : admobShows() > a ? 'A' : '-';
    // Lets the ad finish and the next one load, so that both networks are ready again at the
    // following turn.
    finishShows();
  }
  // The count starts at 2, so the turns fall on 2, 3, 4 and 5: even ones go to video and odd ones
  // to AdMob.
  EXPECT_EQ(order, "VAVA");
}

TEST_F(AdsManagerTest, TheResetAdIgnoresTheParityAndKeepsTheTurnWhenNothingIsReady) {
  struct Case {
    bool video, admob, shown;
  };
  for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "video " << c.video << " admob " << c.admob);
    start(c.video, c.admob);
    // At 3 it would be AdMob's turn, so the first case, with only video filled, shows that the
    // reset ad takes whatever is ready.
    AdsManager::count = 3;
    EXPECT_EQ(manager->ShowPlacementAdForReset(), c.shown);
    // Unlike ShowPlacementAd, which uses up the turn in every case, the reset ad moves the count
    // from 3 to 4 only when something was shown.
    EXPECT_EQ(AdsManager::count, c.shown ? 4 : 3);
    EXPECT_EQ(videoShows() + admobShows(), c.shown ? 1 : 0);
  }
}

TEST_F(AdsManagerTest, ThePauseVideoComesFromTheVideoNetworkOnly) {
  for (const bool video : {true, false}) {
    SCOPED_TRACE(video);
    start(video, true);
    manager->ShowPauseVideoAd();
    EXPECT_EQ(videoShows(), video ? 1 : 0);
    // AdMob is filled in both runs, so zero shows here means that the pause ad does not fall back
    // to it.
    EXPECT_EQ(admobShows(), 0);
    // The pause ad leaves the alternation alone, so the next placement ad has the same turn as
    // before.
    EXPECT_EQ(AdsManager::count, 2);
  }
}

TEST_F(AdsManagerTest, TheFirstMenuAdInAProfilesLifeIsSkippedAndSaved) {
  start(true, true, /*notFirstTime=*/false);
  // Asking is enough to use up the first visit: the call answers no, sets isNotFirstTime and saves
  // the profile. Callers should not ask just to look.
  EXPECT_FALSE(manager->isMenuAdReadyToShow());
  EXPECT_TRUE(profile().isNotFirstTime);
  EXPECT_TRUE(savedProfile().isNotFirstTime);
  EXPECT_TRUE(manager->isMenuAdReadyToShow()) << "the next visit may show an ad";

  start(true, true, /*notFirstTime=*/false);
  // The show call applies the same rule on its own, without a ready question before it. The first
  // call shows nothing and the second shows a video.
  manager->showChartBoostInterstial();
  EXPECT_EQ(videoShows() + admobShows(), 0);
  EXPECT_TRUE(savedProfile().isNotFirstTime);
  manager->showChartBoostInterstial();
  EXPECT_EQ(videoShows(), 1) << "the video network first";
  EXPECT_EQ(AdsManager::count, 2) << "menu ads leave the turn alone";
}

TEST_F(AdsManagerTest, MenuInterstitialFallsBackToAdmobAndAsksAgainWhenNothingIsLoaded) {
  start(false, true);
  EXPECT_TRUE(manager->isMenuAdReadyToShow());
  manager->showChartBoostInterstial();
  EXPECT_EQ(admobShows(), 1);

  start(false, false);
  EXPECT_FALSE(manager->isMenuAdReadyToShow());
  // Taken just before the call, because start has already made requests of its own. With nothing
  // loaded, the call logs a line and asks for one new interstitial.
  const int before = sim->stats("interstitial").requests;
  manager->showChartBoostInterstial();
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "Interstitial is not ready yet."));
  EXPECT_EQ(sim->stats("interstitial").requests, before + 1);
}

TEST_F(AdsManagerTest, MenuAdsWithoutAProfileSkipTheFirstRunRule) {
  // Built by hand because start would bring in a profile. There is no wrapper either, so only the
  // video network can answer.
  engine = makeEngine();
  sim = &engine->system<AdSimulator>();
  ASSERT_EQ(sim->settings().applyOption("always,load=0"), "");
  SceneObject& o = engine->createObject("AdsManager");
  AdsManager& alone = o.addComponent<AdsManager>();
  runFrames(*engine, 2);
  ASSERT_FALSE(PlayerDataController::Instance);
  // With no profile there is no first-run flag to set, so the very first question already answers
  // yes.
  EXPECT_TRUE(alone.isMenuAdReadyToShow());
}

TEST_F(AdsManagerTest, RewardedVideosPayWhatTheRequestingScreenAsked) {
  struct Case {
    bool unlockLevel;
    bool ready;
    const char* viewer;
    int levelsUnlocked;
    std::optional<SubMenuNames> popup;
  };
  // Only a video watched to the end pays. The unlock flag then chooses between one more level and
  // the congratulations popup, a skipped video gives neither, and with no video ready the no-video
  // popup opens whichever reward was asked for.
  const Case cases[] = {
      {true, true, "watch", 1, std::nullopt},
      {false, true, "watch", 0, SubMenuNames::CONGRATS_POPUP},
      {true, true, "skip", 0, std::nullopt},
      {false, true, "skip", 0, std::nullopt},
      {true, false, "watch", 0, SubMenuNames::NO_VIDEO_POPUP},
      {false, false, "watch", 0, SubMenuNames::NO_VIDEO_POPUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "unlock " << c.unlockLevel << " ready " << c.ready << " " << c.viewer);
    MConstants::CurrentGameMode = MConstants::GAME_MODES::LEVEL;
    start(c.ready, true);
    ASSERT_EQ(sim->settings().applyOption(std::string("viewer=") + c.viewer), "");
    // The starting level comes from the profile, so the checks compare differences and do not
    // depend on where it begins.
    const int frontier = profile().LastUnlockedLevel;
    // The requesting screen's wish reaches the ad manager through this static flag, which is read
    // when the video ends and not when it is requested.
    AdsManager::isUnLockLevel = c.unlockLevel;
    manager->ShowRewardedAdd();
    finishShows();
    EXPECT_EQ(profile().LastUnlockedLevel - frontier, c.levelsUnlocked);
    // The unlock has to be on disk too, not only in memory.
    EXPECT_EQ(savedProfile().LastUnlockedLevel - frontier, c.levelsUnlocked);
    EXPECT_EQ(menu->isSubMenuVisible, c.popup.has_value());
    if (c.popup) {
      EXPECT_EQ(menu->currentSubMenu, *c.popup);
    }
    EXPECT_EQ(sim->stats("rewardedVideo").shows, c.ready ? 1 : 0);
    // As the flag keeps its value after the reward, a request that wants the other reward has to
    // set it first.
    EXPECT_EQ(AdsManager::isUnLockLevel, c.unlockLevel) << "never cleared by the ad manager";
    EXPECT_EQ(engine->log().contains(LogLevel::Warning, "Video was skipped."), std::string(c.viewer) == "skip");
  }
}

TEST_F(AdsManagerTest, EachNetworkResultIsLoggedOrRouted) {
  struct Case {
    ShowResult result;
    std::optional<LogLevel> level;
    const char* text;
    bool routed;
  };
  const Case cases[] = {
      {ShowResult::Failed, LogLevel::Error, "Video failed to show.", false},
      {ShowResult::Skipped, LogLevel::Warning, "Video was skipped.", false},
      {ShowResult::Finished, std::nullopt, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    // Nothing fills, and the result is handed straight to the handler, so its three branches are
    // tested without an ad running.
    start(false, false);
    // Clears what start logged, so the size check below counts only the handler's own lines.
    engine->log().clear();
    manager->HandleShowResult(c.result);
    if (c.level) {
      ASSERT_EQ(engine->log().entries().size(), 1u);
      EXPECT_EQ(engine->log().entries().back().level, *c.level);
      EXPECT_EQ(engine->log().entries().back().text, c.text);
    }
    // The unlock flag is off here, so a finished video goes to the congratulations popup.
    // Visibility is checked as well, since currentSubMenu alone does not say that a popup is open.
    EXPECT_EQ(menu->currentSubMenu == SubMenuNames::CONGRATS_POPUP && menu->isSubMenuVisible, c.routed);
  }
}

TEST_F(AdsManagerTest, AnAdmobRewardIsRoutedOncePerEarnedReward) {
  start(false, false);
  // A false argument must leave the popup closed; the show below covers the rewarded path.
  manager->admobRewardedAdCallBack(false);
  EXPECT_FALSE(menu->isSubMenuVisible);
  wrapper->RequestVideoAd();
  // Even with a load time of zero the ad arrives only when a frame runs, so availability is
  // checked after one.
  runFrames(*engine, 1);
  ASSERT_TRUE(wrapper->IsVideoAvailable());
  engine->log().clear();
  wrapper->showVideoAd();
  finishShows();
  EXPECT_EQ(sim->stats("rewarded").rewarded, 1);
  EXPECT_EQ(menu->currentSubMenu, SubMenuNames::CONGRATS_POPUP);
  std::vector<std::string> lines;
  for (const LogEntry& e : engine->log().entries()) lines.push_back(e.text);
  // The list must match exactly and in this order, so a reward reported twice, or after the close,
  // would fail the test.
  EXPECT_THAT(lines, ::testing::ElementsAre("HandleVideoAdOpened event received", "User rewarded with: ",
                                            "HandleVideoAdClosed event received"));
}

TEST_F(AdsManagerTest, ARewardWithNothingToPayIntoIsDropped) {
  start(true, false);
  // The ad manager outlives this load, as it did the menu load in start. The menu and levels
  // pointers lead into the scene that is gone and must not be used from here on.
  loadScene(*engine, R"({"objects": []})", "Gameplay");  // no menu scene, no level grid
  engine->log().clear();
  // Both reward routes are tried, the popup and then the level unlock, and each one finds its
  // receiver gone.
  AdsManager::isUnLockLevel = false;
  manager->HandleShowResult(ShowResult::Finished);
  AdsManager::isUnLockLevel = true;
  manager->HandleShowResult(ShowResult::Finished);
  // Goes the whole way through a watched video, with the unlock flag still on, so the reward
  // arrives from the network and not from a direct call.
  manager->ShowRewardedAdd();
  finishShows();
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
}

TEST_F(AdsManagerTest, InterstitialShownTwiceInARowShowsOnceAndRequestsEachTime) {
  start(false, true);
  const int requests = sim->stats("interstitial").requests;
  engine->log().clear();
  wrapper->ShowInterstitial();
  // The first call uses up the loaded interstitial and requests another, which cannot arrive
  // before a frame runs. The second call therefore finds none and logs that, but still makes its
  // own request, hence two more in all.
  wrapper->ShowInterstitial();
  EXPECT_EQ(admobShows(), 1);
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "Interstitial is not ready yet."));
  EXPECT_EQ(sim->stats("interstitial").requests, requests + 2);
  finishShows();
  EXPECT_TRUE(engine->log().contains("HandleInterstitialOpened event received"));
  EXPECT_TRUE(engine->log().contains("HandleInterstitialClosed event received"));
}

TEST_F(AdsManagerTest, TheBannerMovesBetweenMenuAndGameplayAndHides) {
  start(false, false);
  manager->setPosition(true);
  // The simulator's banner state is read after a frame has passed, so that the change has reached
  // it.
  runFrames(*engine, 1);
  EXPECT_EQ(sim->bannerPosition(), "top-right");
  manager->RemoveBanner();
  runFrames(*engine, 1);
  EXPECT_FALSE(sim->bannerVisible());
  // After RemoveBanner this shows the existing banner again and does not load one, so the request
  // count stays at the single one from start.
  manager->RequestBanner();
  manager->setPosition(false);
  runFrames(*engine, 1);
  EXPECT_EQ(sim->bannerPosition(), "top");
  EXPECT_EQ(sim->stats("banner").requests, 1) << "showing again requests nothing new";
}

TEST_F(AdsManagerTest, WithoutABannerOrWrapperNothingBreaks) {
  auto e = makeEngine();
  SceneObject& o = e->createObject("Wrapper");
  AdmobAds& w = o.addComponent<AdmobAds>();  // not started yet: no banner
  // No frame has run, so the wrapper has not started and its bannerView is still null. The three
  // banner calls must cope with that.
  w.setPosition(true);
  w.ShowBanner();
  w.HideBanner();
  EXPECT_EQ(w.bannerView, nullptr);
  // Removes the wrapper, with a frame for the removal to take effect, so that the manager below is
  // tested without one.
  e->destroy(o);
  runFrames(*e, 1);
  SceneObject& m = e->createObject("Manager");
  AdsManager& alone = m.addComponent<AdsManager>();
  runFrames(*e, 1);
  // No ad network was set up in this engine, so there is nothing to show. The calls after this one
  // must still return without logging an error.
  EXPECT_FALSE(alone.isGamePlayAdReadyToShow());
  alone.ShowPlacementAd();
  alone.showChartBoostInterstial();
  alone.RequestBanner();
  alone.setPosition(true);
  EXPECT_EQ(e->log().count(LogLevel::Error), 0u);
}

TEST_F(AdsManagerTest, TheWrapperLogsEveryEventWithItsText) {
  start(false, false);
  using Handler = void (AdmobAds::*)(AdObject&, const AdEventArgs&);
  struct Case {
    Handler handler;
    const char* text;
  };
  // Each handler is paired with the exact line it logs. The three failed-load handlers add the
  // message from the arguments, while the reward line stops after the colon and shows neither the
  // reward's type nor its amount.
  const Case cases[] = {
      {&AdmobAds::HandleAdLoaded, "HandleAdLoaded event received."},
      {&AdmobAds::HandleAdFailedToLoad, "HandleFailedToReceiveAd event received with message: Network error"},
      {&AdmobAds::HandleAdOpened, "HandleAdOpened event received"},
      {&AdmobAds::HandleAdClosing, "HandleAdClosing event received"},
      {&AdmobAds::HandleAdClosed, "HandleAdClosed event received"},
      {&AdmobAds::HandleAdLeftApplication, "HandleAdLeftApplication event received"},
      {&AdmobAds::HandleInterstitialLoaded, "HandleInterstitialLoaded event received."},
      {&AdmobAds::HandleInterstitialFailedToLoad,
       "HandleInterstitialFailedToLoad event received with message: Network error"},
      {&AdmobAds::HandleInterstitialOpened, "HandleInterstitialOpened event received"},
      {&AdmobAds::HandleInterstitialClosing, "HandleInterstitialClosing event received"},
      {&AdmobAds::HandleInterstitialClosed, "HandleInterstitialClosed event received"},
      {&AdmobAds::HandleInterstitialLeftApplication, "HandleInterstitialLeftApplication event received"},
      {&AdmobAds::HandleVideoAdLoaded, "HandleVideoAdLoaded event received."},
      {&AdmobAds::HandleVideoAdFailedToLoad, "HandleVideoAdFailedToLoad event received with message: Network error"},
      {&AdmobAds::HandleVideoAdOpened, "HandleVideoAdOpened event received"},
      {&AdmobAds::HandleVideoAdClosing, "HandleVideoAdClosing event received"},
      {&AdmobAds::HandleVideoAdClosed, "HandleVideoAdClosed event received"},
      {&AdmobAds::HandleVideoAdApplication, "HandleVideoAdApplication event received"},
      {&AdmobAds::HandleRewardBasedVideoRewarded, "User rewarded with: "},
  };
  // The same arguments go to all the handlers, so the table also shows which of them use the
  // message and which ignore it.
  const AdEventArgs args{"Network error", "coins", 1};
  AdmobAds& w = *wrapper;
  // Any ad object will do as the sender, since the expected texts do not depend on it.
  AdObject& sender = *w.interstitial;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    engine->log().clear();
    const Handler handler = c.handler;
    (w.*handler)(sender, args);
    ASSERT_FALSE(engine->log().entries().empty());
    EXPECT_EQ(engine->log().entries().back().level, LogLevel::Info);
    EXPECT_EQ(engine->log().entries().back().text, c.text);
  }

  // The events reach their handlers: a failed load carries the client's message.
  sim->settings().interstitial.fill = 0;
  // Up to here the handlers were called by hand. This part goes through the event wiring: a real
  // request fails and the line has to come out of the log.
  engine->log().clear();
  wrapper->RequestInterstitial();
  // One subscription after a repeated request means that each event is logged once, not once for
  // every request made.
  EXPECT_EQ(wrapper->interstitial->onAdLoaded.subscriptions(), 1u);
  EXPECT_EQ(wrapper->interstitial->onAdClosed.subscriptions(), 1u);
  runFrames(*engine, 1);
  // The reason now comes from the simulated network and not from the args above, which shows that
  // the message is passed through.
  EXPECT_TRUE(engine->log().contains("HandleInterstitialFailedToLoad event received with message: No fill"));
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// The free-roam truck reset with the real ad manager: every second reset asks for
// a placement ad; when one starts, the pause menu opens and asks the video network
// for one more.
TEST(AdsAtTheTruckReset, TheSecondResetShowsAnAdAndThePauseMenuAsksForAVideo) {
  // The expected numbers are totals after the second reset, and the video total includes the one
  // requested by the pause menu.
  struct Case {
    int count;
    bool admob;
    int interstitials, videos;  // shown (or waiting) after the second reset
    bool paused;
  };
  const Case cases[] = {
      {2, true, 0, 1, true},   // the video network's turn; the pause then finds its video used
      {3, true, 1, 1, true},   // AdMob's turn; the pause video waits behind the interstitial
      {2, false, 0, 1, true},  // only the video network
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << " admob " << c.admob);
    resetStatics();
    MConstants::CurrentGameMode = MConstants::GAME_MODES::FREE;
    auto engine = makeEngine();
    AdSimulator& sim = engine->system<AdSimulator>();
    ASSERT_EQ(sim.settings().applyOption("always,load=0"), "");
    // Comes after the option string, which sets the fills for all networks, so that the
    // interstitial's value from the case holds.
    sim.settings().interstitial.fill = c.admob ? 1 : 0;
    SceneObject& o = engine->createObject("AdsManager");
    o.addComponent<AdsManager>();
    o.addComponent<AdmobAds>();
    // The ad objects are made before the level is loaded and would be lost with the old scene
    // without this.
    engine->keepAcrossLoads(o);
    ASSERT_EQ(engine->loadSceneNow("TestTruckLevel"), "");
    runFrames(*engine, 3);
    // Set after the level has loaded and run its first frames, so the turn is the case's own when
    // the resets begin.
    AdsManager::count = c.count;
    PlayerVehicleSpawner& spawner = *PlayerVehicleSpawner::instance;
    spawner.ResetCar();
    EXPECT_FALSE(engine->find("Pause")->shownSelf()) << "the first reset asks for nothing";
    spawner.ResetCar();
    EXPECT_EQ(engine->find("Pause")->shownSelf(), c.paused);
    // Two ads may have been asked for, but the count rises by one: the reset's placement ad uses a
    // turn and the pause video does not.
    EXPECT_EQ(AdsManager::count, c.count + 1);
    EXPECT_EQ(sim.stats("interstitial").shows, c.interstitials);
    EXPECT_EQ(sim.stats("video").shows, c.videos);
  }
  resetStatics();
}

TEST(AdsAtTheTruckReset, WithNothingReadyTheResetGoesOnWithoutPause) {
  resetStatics();
  MConstants::CurrentGameMode = MConstants::GAME_MODES::FREE;
  auto engine = makeEngine();
  // With nothing filled on either network, the second reset asks and gets no ad, so the pause menu
  // that follows a shown ad stays closed.
  ASSERT_EQ(engine->system<AdSimulator>().settings().applyOption("never,load=0"), "");
  SceneObject& o = engine->createObject("AdsManager");
  o.addComponent<AdsManager>();
  o.addComponent<AdmobAds>();
  engine->keepAcrossLoads(o);
  ASSERT_EQ(engine->loadSceneNow("TestTruckLevel"), "");
  runFrames(*engine, 3);
  PlayerVehicleSpawner::instance->ResetCar();
  PlayerVehicleSpawner::instance->ResetCar();
  EXPECT_FALSE(engine->find("Pause")->shownSelf());
  // The reset ad keeps the turn when nothing is shown, so the count still has its value from
  // resetStatics.
  EXPECT_EQ(AdsManager::count, 2);
  resetStatics();
}

}  // namespace
}  // namespace qm::test
