// The desktop ad simulator: fill and load times from the seeded generator, events
// at the end of a frame, the viewer's choices, the overlay and the banner strip,
// and its settings file and command-line words.

#include "platform/ads/ad_simulator.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_system.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace qm::test {
namespace {

using ::testing::HasSubstr;

// Gives the tests short, fixed times to count on: a close or skip button after 1 second and a
// video of 2 seconds. Fill is the chance of an ad, from 0 to 1, set for every kind of ad at once.
AdSimulator& simulator(Engine& e, double fill, double load = 0) {
  AdSimulator& sim = e.system<AdSimulator>();
  sim.settings().setFillForAll(fill);
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing.
  EXPECT_EQ(sim.settings().applyOption("load=" + std::to_string(load)), "");
  sim.settings().closeButtonSeconds = 1;
  sim.settings().skipButtonSeconds = 1;
  sim.settings().videoSeconds = 2;
  return sim;
}

// Notes every event of an ad object as "<name>", with the message for failures.
std::shared_ptr<std::vector<std::string>> listen(AdObject& ad) {
  // The handlers each hold a share of the vector, so the notes can still be read after the ad
  // itself has been dropped.
  auto seen = std::make_shared<std::vector<std::string>>();
  ad.onAdLoaded.subscribe([seen](AdObject&, const AdEventArgs&) { seen->push_back("loaded"); });
  // The message is joined to the name, so an unfilled request is noted as "failed:No fill".
  ad.onAdFailedToLoad.subscribe([seen](AdObject&, const AdEventArgs& a) { seen->push_back("failed:" + a.message); });
  ad.onAdOpening.subscribe([seen](AdObject&, const AdEventArgs&) { seen->push_back("opening"); });
  ad.onAdClosed.subscribe([seen](AdObject&, const AdEventArgs&) { seen->push_back("closed"); });
  return seen;
}

TEST(AdSimulator, LoadingTakesTheDrawnTimeAndFillDecidesTheAnswer) {
  struct Case {
    double fill;
    const char* answer;
  };
  for (const Case c : {Case{1, "loaded"}, Case{0, "failed:No fill"}}) {
    SCOPED_TRACE(c.fill);
    auto engine = makeEngine();
    AdSimulator& sim = simulator(*engine, c.fill, 0.5);
    auto ad = sim.mobileAds().createInterstitial("unit-1");
    auto seen = listen(*ad);
    ad->loadAd(AdRequest{});
    EXPECT_TRUE(seen->empty()) << "nothing is raised inside the call";
    // 29 frames make 0.483 s, just short of the 0.5 s load time. The two frames after that bring
    // it to 0.517 s.
    runFrames(*engine, 29, 1.0 / 60);
    EXPECT_TRUE(seen->empty()) << "still loading before 0.5 s";
    runFrames(*engine, 2, 1.0 / 60);
    EXPECT_THAT(*seen, ::testing::ElementsAre(c.answer));
    EXPECT_EQ(ad->isLoaded(), c.fill == 1);
    // A request is counted whether or not it was filled.
    EXPECT_EQ(sim.stats("interstitial").requests, 1);
  }
}

TEST(AdSimulator, TheSameSeedRepeatsTheRunAndAnotherDiffers) {
  // Returns the twelve answers as ones and zeros, followed by the generator's next number. That
  // last part also shows whether two runs took the same draws on the way.
  auto run = [](std::uint64_t seed) {
    auto engine = makeEngine(seed);
    AdSimulator& sim = engine->system<AdSimulator>();
    sim.settings().setFillForAll(0.5);
    std::vector<std::shared_ptr<InterstitialAd>> ads;
    for (int i = 0; i < 12; ++i) {
      // The ads are kept in the vector because a dropped ad would abandon its load.
      ads.push_back(sim.mobileAds().createInterstitial("u"));
      ads.back()->loadAd(AdRequest{});
    }
    runFrames(*engine, 240);
    std::string answers;
    for (auto& a : ads) answers += a->isLoaded() ? '1' : '0';
    return answers + "/" + std::to_string(engine->random().nextU32());
  };
  EXPECT_EQ(run(7), run(7));
  // Both seeds are fixed, so this comparison gives the same result on each run and cannot fail by
  // chance.
  EXPECT_NE(run(7), run(8));
}

TEST(AdSimulator, FillNeverAndAlwaysDrawTheSameNumbers) {
  // The ad settings must not shift the game's own random draws.
  auto after = [](double fill) {
    auto engine = makeEngine(3);
    AdSimulator& sim = simulator(*engine, fill);
    auto ad = sim.mobileAds().createBanner("b", AdSize::Banner, AdPosition::Top);
    ad->loadAd(AdRequest{});
    runFrames(*engine, 2);
    // The next number depends on how many draws the banner request made. If a fill of 0 or 1
    // skipped its draw as already decided, the two results would part here.
    return engine->random().nextU32();
  };
  EXPECT_EQ(after(0), after(1));
}

TEST(AdSimulator, ADroppedAdRaisesNothingButOneOnScreenFinishesItsShow) {
  auto engine = makeEngine();
  AdSimulator& sim = simulator(*engine, 1, 0.2);
  auto loading = sim.mobileAds().createInterstitial("u");
  auto seenLoading = listen(*loading);
  loading->loadAd(AdRequest{});
  // Dropped while its 0.2 s load is still under way. The 30 frames that follow are more than the
  // 20 that complete the same load further down.
  loading.reset();
  runFrames(*engine, 30);
  EXPECT_TRUE(seenLoading->empty());

  auto shown = sim.mobileAds().createInterstitial("u");
  auto seen = listen(*shown);
  shown->loadAd(AdRequest{});
  runFrames(*engine, 20);
  shown->show();
  // From here the simulator alone keeps the ad alive, and its events must still reach the
  // listeners.
  shown.reset();  // the game requests the next one at once
  runFrames(*engine, 1);
  EXPECT_EQ(sim.showing(), "interstitial");
  // The close button comes at 1 s, and without an interactive player the simulated viewer uses it
  // at once. 1.1 s therefore covers the whole show.
  runSeconds(*engine, 1.1);  // the simulated viewer closes it when the close button appears
  EXPECT_THAT(*seen, ::testing::ElementsAre("loaded", "opening", "closed"));
  EXPECT_EQ(sim.showing(), "none");
}

TEST(AdSimulator, AnInterstitialShowsOnceAndAShownAdIsNoLongerLoaded) {
  auto engine = makeEngine();
  AdSimulator& sim = simulator(*engine, 1);
  auto ad = sim.mobileAds().createInterstitial("u");
  ad->loadAd(AdRequest{});
  runFrames(*engine, 1);
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  // The first call has already used up the ad, so this one must not count as a show.
  ad->show();
  // Checked with no frame in between: the ad stops being loaded inside show(), not when the
  // overlay appears.
  EXPECT_FALSE(ad->isLoaded());
  EXPECT_EQ(sim.stats("interstitial").shows, 1);
}

TEST(AdSimulator, VideoResultsFollowTheViewer) {
  struct Case {
    const char* viewer;
    ShowResult result;
    double after;  // seconds the show lasts
  };
  // A watched video lasts its full 2 s, and a skipped one ends when the skip button comes at 1 s.
  for (const Case c : {Case{"watch", ShowResult::Finished, 2}, Case{"skip", ShowResult::Skipped, 1}}) {
    SCOPED_TRACE(c.viewer);
    auto engine = makeEngine();
    AdSimulator& sim = simulator(*engine, 1);
    ASSERT_EQ(sim.settings().applyOption(std::string("viewer=") + c.viewer), "");
    VideoAdsClient& video = sim.videoAds();
    EXPECT_FALSE(video.isReady()) << "not before initialising";
    // Initialising also starts the placements' loads. With no load time they are ready after one
    // frame.
    video.initialize("game", false);
    runFrames(*engine, 1);
    ASSERT_TRUE(video.isReady("rewardedVideo"));
    std::vector<ShowResult> results;
    video.show("rewardedVideo", ShowOptions{[&](ShowResult r) { results.push_back(r); }});
    // The video is spent as soon as the show is asked for, before any frame has run.
    EXPECT_FALSE(video.isReady("rewardedVideo"));
    // Stops 0.1 s before the expected end, at 1.9 s or 0.9 s. The next step goes 0.1 s past it, so
    // the result has to arrive within that window.
    runSeconds(*engine, c.after - 0.1);
    EXPECT_TRUE(results.empty());
    runSeconds(*engine, 0.2);
    EXPECT_THAT(results, ::testing::ElementsAre(c.result));
    runFrames(*engine, 1);
    EXPECT_TRUE(video.isReady("rewardedVideo")) << "the placement loads its next video after a show";
  }
}

TEST(AdSimulator, AShowThatCannotHappenFailsAndAnUnsupportedNetworkNeverInitialises) {
  auto engine = makeEngine();
  // With no fill the placement has nothing to show, although the network itself is initialised.
  AdSimulator& sim = simulator(*engine, 0);
  sim.videoAds().initialize("game", true);
  runFrames(*engine, 1);
  std::vector<ShowResult> results;
  sim.videoAds().show("rewardedVideo", ShowOptions{[&](ShowResult r) { results.push_back(r); }});
  // Even a failure is not reported inside the call. The result comes at the end of the next frame,
  // so the caller is not re-entered from its own show().
  EXPECT_TRUE(results.empty());
  runFrames(*engine, 1);
  EXPECT_THAT(results, ::testing::ElementsAre(ShowResult::Failed));

  auto other = makeEngine();
  AdSimulator& unsupported = other->system<AdSimulator>();
  // Set before initialize(), which is where the setting is put to use.
  unsupported.settings().videoSupported = false;
  unsupported.videoAds().initialize("game", false);
  EXPECT_FALSE(unsupported.videoAds().isInitialized());
  EXPECT_FALSE(unsupported.videoAds().isReady());
}

TEST(AdSimulator, ThePlayerClosesAndSkipsOnTheOverlayButtons) {
  auto engine = makeEngine();
  AdSimulator& sim = simulator(*engine, 1);
  sim.setInteractive(true);  // viewer "auto" waits for the player
  auto ad = sim.mobileAds().createInterstitial("u");
  auto seen = listen(*ad);
  ad->loadAd(AdRequest{});
  runFrames(*engine, 1);
  ad->show();
  // The overlay is built during a frame, so it cannot be found straight after show().
  runFrames(*engine, 1);
  SceneObject* overlay = engine->find("AdOverlay");
  ASSERT_NE(overlay, nullptr);
  // findChild also finds hidden children. The button exists from the start and is only revealed
  // later, so this pointer can be used again after the wait.
  SceneObject* close = overlay->findChild("Close");
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->shown()) << "no close button in the first second";
  EXPECT_THAT(overlay->findChild("Countdown")->getComponent<Text>()->text, HasSubstr("Close in"));
  // Far beyond the 1 s at which the simulated viewer would have closed the ad.
  runSeconds(*engine, 5);
  EXPECT_EQ(sim.showing(), "interstitial") << "the player has not closed it";
  ASSERT_TRUE(close->shown());
  EXPECT_TRUE(close->getComponent<Button>()->click());
  runFrames(*engine, 1);
  EXPECT_EQ(sim.showing(), "none");
  // The overlay is removed together with the show, so overlay and close must not be used from here
  // on.
  EXPECT_EQ(engine->find("AdOverlay"), nullptr);
  EXPECT_THAT(*seen, ::testing::ElementsAre("loaded", "opening", "closed"));

  sim.videoAds().initialize("g", false);
  runFrames(*engine, 1);
  std::vector<ShowResult> results;
  sim.videoAds().show("rewardedVideo", ShowOptions{[&](ShowResult r) { results.push_back(r); }});
  // Past the 1 s skip time but before the video's own end at 2 s, which would give Finished
  // instead.
  runSeconds(*engine, 1.2);
  SceneObject* skip = engine->find("AdOverlay/Skip");
  ASSERT_NE(skip, nullptr);
  ASSERT_TRUE(skip->shown());
  skip->getComponent<Button>()->click();
  // Read with no frame after the click: skipping delivers its result at once.
  EXPECT_THAT(results, ::testing::ElementsAre(ShowResult::Skipped));
}

TEST(AdSimulator, TheOverlayCoversTheGamesInterfaceAndTakesThePointer) {
  auto engine = makeEngine();
  // Pause fills the whole screen on a canvas with sort order 10, so any point tested below would
  // hit it if the overlay did not lie above.
  loadScene(*engine, R"({"objects": [{"name": "Hud", "components": [{"type": "UICanvas", "sortOrder": 10}],
    "children": [{"name": "Pause", "components": [{"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [1, 1],
      "offsetMin": [0, 0], "offsetMax": [0, 0]}, {"type": "Image"}, {"type": "Button"}]}]}]})");
  AdSimulator& sim = simulator(*engine, 1);
  sim.setInteractive(true);
  auto ad = sim.mobileAds().createInterstitial("u");
  ad->loadAd(AdRequest{});
  runFrames(*engine, 1);
  ad->show();
  // Half a second in, the close button is not there yet, so the hit must come from the rest of the
  // overlay.
  runSeconds(*engine, 0.5);
  UISystem& ui = engine->system<UISystem>();
  SceneObject* hit = ui.targetAt({640, 360});
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->isDescendantOf(*engine->find("AdOverlay"))) << hit->path();
  // Brings the show to 1.1 s, when the close button is up and has a place on screen.
  runSeconds(*engine, 0.6);
  UIRect close;
  ASSERT_TRUE(ui.screenRect(*engine->find("AdOverlay/Close"), close));
  // controlAt looks for something that can be operated. It must find the ad's button here and not
  // the Pause button lying beneath the same point.
  Component* control = ui.controlAt(close.center());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(&control->object(), engine->find("AdOverlay/Close"));
}

// Counts the back key as a screen under the ad would see it.
class BackCounter : public Component {
  QM_COMPONENT(BackCounter, Component)
  int presses = 0;
  void onUpdate(float) override {
    // wentDown is true only in the frame of the press, so a held key counts once.
    if (engine().input().wentDown(Key::Escape)) ++presses;
  }
};
// There are no fields to describe, but the reflect declared by QM_COMPONENT needs a body.
void BackCounter::reflect(TypeBuilder<BackCounter>&) {}

TEST(AdSimulator, TheBackKeyActsOnTheAdOnScreenAndNeverOnWhatItCovers) {
  // An interstitial closes on the back key once its close button shows; before
  // that, and on a video (which has none), the key does nothing at all.
  Registry::global().add<BackCounter>();
  struct Case {
    const char* what;
    bool video;
    double secondsUp;
    const char* showingAfter;
  };
  // The close button comes at 1 s, so 1.5 s and 0.5 s fall on either side of it. The video is also
  // checked at 1.5 s, since at 2 s it would end by itself and look as if the key had closed it.
  for (const Case c : {Case{"interstitial with its close button", false, 1.5, "none"},
                       Case{"interstitial before its close button", false, 0.5, "interstitial"},
                       Case{"video", true, 1.5, "rewardedVideo"}}) {
    SCOPED_TRACE(c.what);
    auto engine = makeEngine();
    AdSimulator& sim = simulator(*engine, 1);
    sim.setInteractive(true);
    BackCounter& screen = engine->createObject("Screen").addComponent<BackCounter>();
    // Declared outside the branch so that the interstitial lives for the whole case.
    std::shared_ptr<InterstitialAd> ad;
    if (c.video) {
      sim.videoAds().initialize("g", false);
      runFrames(*engine, 1);
      sim.videoAds().show("rewardedVideo", ShowOptions{});
    } else {
      ad = sim.mobileAds().createInterstitial("u");
      ad->loadAd(AdRequest{});
      runFrames(*engine, 1);
      ad->show();
    }
    runSeconds(*engine, c.secondsUp);
    // Without this, a show that had already ended would pass for one closed by the key.
    ASSERT_NE(sim.showing(), "none");
    engine->input().press(Key::Escape);
    runFrames(*engine, 1);
    engine->input().release(Key::Escape);
    runFrames(*engine, 1);
    EXPECT_EQ(sim.showing(), c.showingAfter);
    // This also holds when the key closes the ad: the press that ends the show must not reach the
    // screen below in the same frame.
    EXPECT_EQ(screen.presses, 0) << "the screen under the ad saw the back key";
  }
  // With no ad up the key goes through.
  auto engine = makeEngine();
  // The counterpart of the cases above: it proves that the counter does see the key, so the zeros
  // there mean that the ad held it back.
  simulator(*engine, 1);
  BackCounter& screen = engine->createObject("Screen").addComponent<BackCounter>();
  engine->input().press(Key::Escape);
  runFrames(*engine, 1);
  EXPECT_EQ(screen.presses, 1);
}

TEST(AdSimulator, AShowWaitsForTheOneOnScreen) {
  auto engine = makeEngine();
  AdSimulator& sim = simulator(*engine, 1);
  auto ad = sim.mobileAds().createInterstitial("u");
  ad->loadAd(AdRequest{});
  sim.videoAds().initialize("g", false);
  runFrames(*engine, 1);
  ad->show();
  // Asked for in the same frame as the interstitial, so it has to wait in the queue. With no
  // placement named, it shows as "video".
  sim.videoAds().show();
  runFrames(*engine, 1);
  EXPECT_EQ(sim.showing(), "interstitial");
  EXPECT_EQ(sim.queuedShows(), 1u);
  // The interstitial closes at 1 s and the waiting video starts without another call.
  runSeconds(*engine, 1.1);
  EXPECT_EQ(sim.showing(), "video");
  // The video's 2 s count from its own start, not from the moment it was asked for.
  runSeconds(*engine, 2.1);
  EXPECT_EQ(sim.showing(), "none");
  EXPECT_EQ(sim.stats("video").finished, 1);
}

TEST(AdSimulator, TheBannerStripFollowsShowHideAndPosition) {
  auto engine = makeEngine();
  AdSimulator& sim = simulator(*engine, 1);
  auto banner = sim.mobileAds().createBanner("b", AdSize::Banner, AdPosition::Top);
  // The position is remembered although there is no strip yet, and it is used once the ad has
  // loaded.
  banner->setPosition(AdPosition::TopRight);  // before it loads: no error, no strip
  runFrames(*engine, 1);
  EXPECT_EQ(engine->find("AdBanner"), nullptr);
  banner->loadAd(AdRequest{});
  runFrames(*engine, 2);
  EXPECT_EQ(sim.bannerPosition(), "top-right");
  ASSERT_NE(engine->find("AdBanner/Strip"), nullptr);
  // Moves a strip that is already on screen, with no new load.
  banner->setPosition(AdPosition::Top);
  runFrames(*engine, 1);
  EXPECT_EQ(sim.bannerPosition(), "top");
  banner->hide();
  runFrames(*engine, 1);
  EXPECT_FALSE(sim.bannerVisible());
  EXPECT_EQ(engine->find("AdBanner"), nullptr);
  // There is no second loadAd() here, so the strip can only come back from the ad the banner kept.
  banner->show();
  runFrames(*engine, 1);
  EXPECT_TRUE(sim.bannerVisible()) << "a hidden banner keeps its ad for a later show";
}

TEST(AdSettings, FileAndCommandLine) {
  AdSettings s;
  // read() lays the file over the values already there. loadSeconds is a pair, minimum first, so
  // [2, 4] makes 4 the maximum.
  s.read(Value::parseJson(R"({"interstitial": {"fill": 0.25, "loadSeconds": [2, 4]}, "viewer": "skip"})"));
  EXPECT_DOUBLE_EQ(s.interstitial.fill, 0.25);
  EXPECT_DOUBLE_EQ(s.interstitial.maxLoadSeconds, 4);
  EXPECT_EQ(s.viewer, AdViewer::Skip);
  EXPECT_DOUBLE_EQ(s.video.fill, AdSettings{}.video.fill) << "keys left out keep their values";

  struct Bad {
    const char* json;
    const char* message;
  };
  // Each message must name the full path of the key, so that a player can find the mistake in a
  // hand-written file. Unknown keys are refused too, which catches misspellings.
  for (const Bad& b : {Bad{R"({"video": {"fill": 2}})", "video.fill"},
                       Bad{R"({"banner": {"loadSeconds": [3, 1]}})", "below the minimum"},
                       Bad{R"({"viewer": "sleep"})", "viewer"}, Bad{R"({"fil": 1})", "unknown key 'fil'"},
                       // Values of the wrong kind name their key too.
                       Bad{R"({"banner": {"fill": "0.5"}})", "banner.fill: a chance from 0 to 1, not \"0.5\""},
                       Bad{R"({"video": {"loadSeconds": ["1", 2]}})", "video.loadSeconds: seconds"},
                       Bad{R"({"retrySeconds": null})", "retrySeconds: seconds from 0 to 3600, not null"},
                       Bad{R"({"videoSupported": "yes"})", "videoSupported: true or false, not \"yes\""},
                       Bad{R"({"houseAds": {"title": "x"}})", "houseAds: a list of house ads, not an object"},
                       // A bad house ad is named by its place in the list.
                       Bad{R"({"houseAds": [1]})", "houseAds[0]: an object with title, text and picture, not 1"},
                       Bad{R"({"houseAds": [{"title": "a"}, {"titel": "x"}]})", "houseAds[1]: unknown key 'titel'"},
                       Bad{R"({"houseAds": [{"title": 7}]})", "houseAds[0].title: a text, not 7"}}) {
    AdSettings t;
    try {
      t.read(Value::parseJson(b.json));
      // Reached only if read() did not throw.
      ADD_FAILURE() << b.json << " was accepted";
    } catch (const DataError& e) {
      EXPECT_THAT(e.what(), HasSubstr(b.message));
    }
  }

  struct Word {
    const char* word;
    bool ok;
    double fill;
  };
  // A percentage is divided by 100, so 25% gives 0.25, and several words can be joined with
  // commas. A chance above 1, an unknown word and a missing number are refused.
  for (const Word& w : {Word{"never", true, 0}, Word{"always", true, 1}, Word{"fill=0.5", true, 0.5},
                        Word{"fill=25%", true, 0.25}, Word{"always,viewer=skip,load=0", true, 1},
                        Word{"fill=1.5", false, 0}, Word{"sometimes", false, 0}, Word{"fill=", false, 0}}) {
    SCOPED_TRACE(w.word);
    AdSettings t;
    const std::string error = t.applyOption(w.word);
    EXPECT_EQ(error.empty(), w.ok) << error;
    // The fill is checked only for accepted words. Banner and video stand at the two ends of the
    // check that one word sets more than one kind of ad.
    if (w.ok) {
      EXPECT_DOUBLE_EQ(t.banner.fill, w.fill);
      EXPECT_DOUBLE_EQ(t.video.fill, w.fill);
    }
  }
}

// The player's ads.json in the persistent data directory comes first, the shipped
// one in the content directory otherwise; a bad file gives one warning naming it
// and the defaults (not the other file).
TEST(AdSettings, ThePlayersFileComesFirstAndABadOneGivesOneWarningAndTheDefaults) {
  // Only the fill is wrong here and the viewer is valid. The cases expect Auto and not Skip, which
  // shows that a bad file is dropped as a whole and not applied up to its mistake.
  const std::string bad = R"({"video": {"fill": "lots"}, "viewer": "skip"})";
  struct Case {
    const char* name;
    // An empty optional means that the file is not created at all.
    std::optional<std::string> shipped, players;
    AdViewer viewer;
    bool warned;  // about the file read
    bool playersRead;
  };
  const Case cases[] = {
      {"shipped only", R"({"viewer": "skip"})", std::nullopt, AdViewer::Skip, false, false},
      {"both", R"({"viewer": "skip"})", R"({"viewer": "watch"})", AdViewer::Watch, false, true},
      {"player's only", std::nullopt, R"({"viewer": "player"})", AdViewer::Player, false, true},
      {"shipped bad", bad, std::nullopt, AdViewer::Auto, true, false},
      {"player's bad", R"({"viewer": "watch"})", bad, AdViewer::Auto, true, true},
      {"neither", std::nullopt, std::nullopt, AdViewer::Auto, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = freshDataDir();
    std::filesystem::create_directories(content / "scenes");
    EngineConfig cfg;
    cfg.contentDir = content;
    cfg.dataDir = freshDataDir();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the engine starts.
    if (c.shipped) std::ofstream(content / "ads.json") << *c.shipped;
    if (c.players) std::ofstream(cfg.dataDir / "ads.json") << *c.players;
    Engine engine(cfg);
    // With neither file present, the path named is the one in the content directory.
    EXPECT_EQ(AdSimulator::settingsFile(engine), (c.playersRead ? cfg.dataDir : content) / "ads.json");
    AdSimulator& sim = engine.system<AdSimulator>();
    EXPECT_EQ(sim.settings().viewer, c.viewer);
    // The count is exact, so a second warning about the same file fails as well, and a missing
    // file must give none.
    EXPECT_EQ(engine.log().count(LogLevel::Warning), c.warned ? 1u : 0u);
    if (c.warned) {
      const std::string file = ((c.playersRead ? cfg.dataDir : content) / "ads.json").string();
      EXPECT_TRUE(engine.log().contains(LogLevel::Warning, file + ": "));
      EXPECT_TRUE(engine.log().contains(LogLevel::Warning, "using the default ad settings"));
    }
  }
}

// Something other than a regular file in the player's place is refused before it
// is read (a pipe would block the start forever) and the defaults are used.
TEST(AdSettings, APipeOrDirectoryInPlaceOfTheFileGivesOneWarningAndTheDefaults) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "is a directory, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = freshDataDir();
    std::filesystem::create_directories(content / "scenes");
    // A valid shipped file with a setting that differs from the default. Ending on Auto below
    // proves that it was not used in place of the refused one.
    std::ofstream(content / "ads.json") << R"({"viewer": "skip"})";
    EngineConfig cfg;
    cfg.contentDir = content;
    cfg.dataDir = freshDataDir();
    // Has to come after the data directory is made and before the engine starts, since the
    // simulator reads its settings from there.
    c.make(cfg.dataDir / "ads.json");
    Engine engine(cfg);
    AdSimulator& sim = engine.system<AdSimulator>();
    EXPECT_EQ(sim.settings().viewer, AdViewer::Auto);
    EXPECT_EQ(engine.log().count(LogLevel::Warning), 1u);
    EXPECT_TRUE(engine.log().contains(LogLevel::Warning, (cfg.dataDir / "ads.json").string()));
    EXPECT_TRUE(engine.log().contains(LogLevel::Warning, c.says));
    // The complaint must be about the kind of file, not about a place in its contents.
    EXPECT_FALSE(engine.log().contains(LogLevel::Warning, "line 1"));
  }
}

TEST(AdSettings, TheGamesOwnFileReads) {
  EngineConfig cfg;
  cfg.contentDir = contentDir();
  // An empty data directory, so that no player's file takes the place of the shipped one under
  // test.
  cfg.dataDir = freshDataDir();
  Engine engine(cfg);
  AdSimulator& sim = engine.system<AdSimulator>();
  // A mistake in the shipped file would not stop the game, only log a warning and fall back to the
  // defaults, so the warning count is what reveals it.
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 0u);
  EXPECT_FALSE(sim.settings().houseAds.empty());
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

TEST(AdSimulator, TheConsoleReadsTheCountersAndSetsTheFill) {
  auto engine = makeEngine();
  AdSimulator& sim = simulator(*engine, 1);
  auto ad = sim.mobileAds().createInterstitial("u");
  ad->loadAd(AdRequest{});
  runFrames(*engine, 1);
  // The console reaches the simulator through this registered group of fields: save() reads a
  // field as a Value and load() sets it.
  const StaticInfo* ads = Registry::global().findStatic("Ads");
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(ads->field("interstitialRequests")->save(), Value(1));
  EXPECT_EQ(ads->field("interstitialFilled")->save(), Value(1));
  EXPECT_EQ(ads->field("showing")->save(), Value("none"));
  NoReferenceContext ctx;
  // The counters can be read but not set, and an attempt to set one is refused with an error.
  EXPECT_THROW(ads->field("interstitialRequests")->load(Value(5), ctx), DataError);
  ads->field("fill")->load(Value(0.25), ctx);
  // Setting the fill changes the running simulator's settings, and for video as well, though this
  // test has only used an interstitial.
  EXPECT_DOUBLE_EQ(sim.settings().video.fill, 0.25);
  EXPECT_THROW(ads->field("viewer")->load(Value("nobody"), ctx), DataError);
  ASSERT_NE(Registry::global().findStatic("AdsManager"), nullptr);
  // Only checks that the field is registered; its value is not read.
  EXPECT_NE(Registry::global().findStatic("AdsManager")->field("count"), nullptr);
}

}  // namespace
}  // namespace qm::test
