// The rating prompt's pages and answers, the screenshot keys and file name, and
// the more-games popup's banner.

#include "monetisation/AdmobAds.h"
#include "monetisation/AdsManager.h"
#include "monetisation/MoreGames.h"
#include "monetisation/RateUIMenuManager.h"
#include "monetisation/ScreenShotTaker.h"
#include "platform/ads/ad_simulator.h"
#include "platform/save/save_file.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Rate starts hidden and each test opens it by showing it. The profile lives outside the scene, so
// an answer can be read from the live profile and from the save file.
class RatingPrompt : public ::testing::Test {
 protected:
  // Answers also calls this by hand, so it rebuilds everything: prompt points into the old engine
  // and has to be looked up again in the new one.
  void SetUp() override {
    engine = makeEngine();
    // The profile owner is marked to survive scene loads before loadScene runs, because done()
    // reads PlayerDataController::Instance after that load.
    engine->keepAcrossLoads(engine->instantiate(engine->templateAsset("TestProfileOwner")));
    // The pages start in the opposite state to an opened prompt, Enjoy hidden and Stars shown, so
    // finding Enjoy on screen proves that opening set the pages.
    loadScene(*engine, R"({"objects": [{"name": "Rate", "shown": false, "components": [
        {"type": "RateUIMenuManager", "UI1": "Rate/Enjoy", "UI2": "Rate/Stars"}],
      "children": [{"name": "Enjoy", "shown": false}, {"name": "Stars"}]}]})");
    prompt = engine->find("Rate")->getComponent<RateUIMenuManager>();
  }
  bool shown(const std::string& path) { return engine->find(path)->shown(); }
  bool done() { return PlayerDataController::Instance->playerData.isRateUSDone; }
  // Decodes the file afresh on each call, so it tells what reached the disk, where done() tells
  // what is in memory.
  bool savedDone() {
    return nrbf::decode(readWholeFile(engine->dataDirectory() / "GameState.Gd"), PlayerDataSerializeable::recordType())
        .isRateUSDone;
  }
  std::unique_ptr<Engine> engine;
  RateUIMenuManager* prompt = nullptr;
};

TEST_F(RatingPrompt, OpensOnItsFirstPageAndMovesToTheSecond) {
  engine->find("Rate")->setShown(true);
  EXPECT_TRUE(shown("Rate/Enjoy"));
  EXPECT_FALSE(shown("Rate/Stars"));
  prompt->enjoyingGame();
  EXPECT_FALSE(shown("Rate/Enjoy"));
  EXPECT_TRUE(shown("Rate/Stars"));
  prompt->closeRateUs();
  EXPECT_FALSE(shown("Rate"));
  // The prompt was closed on its second page, so one that kept its last page would show Stars
  // here.
  engine->find("Rate")->setShown(true);
  EXPECT_TRUE(shown("Rate/Enjoy")) << "each opening starts on the first page";
}

TEST_F(RatingPrompt, Answers) {
  struct Case {
    void (RateUIMenuManager::*answer)();
    bool done;
    bool opensStore;
  };
  const Case cases[] = {{&RateUIMenuManager::RateUSURL, true, true},
                        {&RateUIMenuManager::NeverShoRateUS, true, false},
                        {&RateUIMenuManager::closeRateUs, false, false}};
  for (const Case& c : cases) {
    // A fresh engine for each case: isRateUSDone and openedUrls would otherwise carry over, and
    // the closing case, which expects neither, would see the results of the first.
    SetUp();
    engine->find("Rate")->setShown(true);
    RateUIMenuManager& rate = *prompt;
    const auto answer = c.answer;
    (rate.*answer)();
    EXPECT_FALSE(shown("Rate"));
    EXPECT_EQ(done(), c.done);
    EXPECT_FALSE(savedDone()) << "the prompt does not save by itself";
    if (c.opensStore) {
      EXPECT_THAT(engine->device().openedUrls, ElementsAre(MConstants::RATE_US));
    } else {
      EXPECT_THAT(engine->device().openedUrls, IsEmpty());
    }
  }
}

TEST(ScreenShotTaker, NameIsTheLocalTimeInTheDataDirectory) {
  std::tm t{};
  // std::tm counts years from 1900 and months from zero, so 2020 is stored as 120 and month 4
  // prints as 05. The one-digit day, minute and second check the zero padding.
  t.tm_year = 2020 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 14;
  t.tm_min = 3;
  t.tm_sec = 9;
  EXPECT_EQ(ScreenShotTaker::ScreenShotName("/data", t), "/data/2020-05-01_14-03-09.png");
  const std::string now = ScreenShotTaker::ScreenShotName("/data");
  EXPECT_THAT(now, ::testing::MatchesRegex("/data/[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\\.png"));
}

TEST(ScreenShotTaker, KeysActOncePerFrameInTheirOrder) {
  auto engine = makeEngine();
  std::vector<std::pair<std::string, int>> captures;
  engine->setScreenCaptureHandler([&](const std::filesystem::path& file, int superSize) {
    captures.emplace_back(file.string(), superSize);
    return true;
  });
  loadScene(*engine, R"({"objects": [{"name": "Shots", "components": [{"type": "ScreenShotTaker"}]}]})");
  // The keys go down before one shared frame, so the component sees them together. The second
  // frame, after the release, lets a later tap of the same key count as a new press.
  auto tap = [&](std::initializer_list<Key> keys) {
    for (Key k : keys) engine->input().press(k);
    engine->frame(1.0 / 60);
    for (Key k : keys) engine->input().release(k);
    engine->frame(1.0 / 60);
  };
  tap({Key::P, Key::S});
  EXPECT_DOUBLE_EQ(engine->timeScale(), 0.0001);
  EXPECT_THAT(captures, IsEmpty()) << "P and S together only slow the clock";
  tap({Key::S});
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].second, 4);
  EXPECT_EQ(std::filesystem::path(captures[0].first).parent_path(), engine->dataDirectory());
  tap({Key::R});
  EXPECT_DOUBLE_EQ(engine->timeScale(), 1);
}

TEST(ScreenShotTaker, HeadlessCaptureIsLoggedAndWritesNothing) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Shots", "components": [{"type": "ScreenShotTaker"}]}]})");
  // No capture handler is set here, unlike in the test above, so the request can only end in the
  // log.
  engine->input().press(Key::S);
  engine->frame(1.0 / 60);
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "screen capture asked"));
  for (const auto& f : std::filesystem::directory_iterator(engine->dataDirectory()))
    EXPECT_NE(f.path().extension(), ".png") << f.path();
}

TEST(MoreGames, TheBannerIsOutOfTheWayWhileThePopupIsOpen) {
  resetStatics();
  auto engine = makeEngine();
  AdSimulator& sim = engine->system<AdSimulator>();
  // Full fill and no load time, so the two frames below are enough to bring the banner up.
  // applyOption returns its error text, empty when the words were accepted.
  ASSERT_EQ(sim.settings().applyOption("always,load=0"), "");
  SceneObject& ads = engine->createObject("AdsManager");
  ads.addComponent<AdsManager>();
  ads.addComponent<AdmobAds>();
  runFrames(*engine, 2);
  ASSERT_TRUE(sim.bannerVisible());
  loadScene(*engine, R"({"objects": [{"name": "MoreGames", "components": [{"type": "MoreGames"}]}]})");
  runFrames(*engine, 1);
  EXPECT_FALSE(sim.bannerVisible());
  engine->find("MoreGames")->setShown(false);
  runFrames(*engine, 1);
  EXPECT_TRUE(sim.bannerVisible());
  // Called directly while the popup is hidden; the package name becomes the id parameter of the
  // store address.
  engine->find("MoreGames")->getComponent<MoreGames>()->oNMoreGames("com.example.delta");
  EXPECT_THAT(engine->device().openedUrls,
              ElementsAre(std::string(QM_STORE_DETAILS_URL) + "?id=com.example.delta"));
}

}  // namespace
}  // namespace qm::test
