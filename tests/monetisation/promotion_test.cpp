// Cross promotion: the icon's draws over the promotion list, its click, the
// promotion buttons, the popup and the more-games popup.

#include "monetisation/AnalyticsScript.h"
#include "monetisation/CrossPromotion.h"
#include "monetisation/PromoButton.h"
#include "monetisation/PromoClickController.h"
#include "monetisation/PromoController.h"
#include "monetisation/PromoDataController.h"
#include "platform/analytics/analytics.h"
#include "platform/core/random.h"
#include "platform/save/save_file.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string storePage(const std::string& bundle) { return std::string(QM_STORE_DETAILS_URL) + "?id=" + bundle; }

// The promotion owner (TestPromoOwner, kept) with its list set to `clicked` (ids
// 1..n), a sender, the catalogue and the widgets of a menu.
class Promotion : public ::testing::Test {
 protected:
  // Builds a fresh engine on each call, so a test may call it in a loop; pointers taken from the
  // engine before, `icon` among them, are dead until they are fetched again. The list is set
  // before the menu loads because the icon makes its first draw while the menu comes up.
  void start(const std::vector<bool>& clicked, std::uint64_t seed = 1, const std::string& catalogue = kCatalogue) {
    engine = makeEngine(seed);
    SceneObject& owner = engine->instantiate(engine->templateAsset("TestPromoOwner"));
    // The scene load further down would otherwise remove the owner, and the icon hides when there
    // is none.
    engine->keepAcrossLoads(owner);
    PromoDataSrialized list;
    for (std::size_t i = 0; i < clicked.size(); ++i) {
      // Ids are the list position plus one: {true, false} becomes game 1, clicked, and game 2,
      // unclicked. expectedDraw relies on this when it returns i + 1.
      const auto id = static_cast<std::int32_t>(i + 1);
      list.PromoListList.add(
          PromoDataSerializeableScript{id, "https://example.com/game" + std::to_string(id), clicked[i]});
    }
    PromoDataController::Instance->playerData = list;
    // Replaces the default list in the file too, so that saved() and the memory agree before a
    // test begins.
    PromoDataController::Instance->Save();
    SceneObject& sender = engine->createObject("Sender");
    sender.addComponent<AnalyticsScript>();
    engine->keepAcrossLoads(sender);
    loadScene(*engine, R"({"objects": [)" + catalogue + R"(,
      {"name": "Menu", "children": [
        {"name": "Icon", "components": [{"type": "Image"}, {"type": "PromoClickController",
          "promoSpriteList": ["p1.png", "p2.png", "p3.png", "p4.png"], "promoImage": "Menu/Icon"}]},
        {"name": "Square", "components": [{"type": "Image"}, {"type": "Button"},
          {"type": "PromoButton", "myIconImage": "Menu/Square"}]},
        {"name": "Wide", "components": [{"type": "Image"}, {"type": "Button"},
          {"type": "PromoButton", "myIconImage": "Menu/Wide", "RectangleIcon": true}]}]}]})");
    runFrames(*engine, 1);
    icon = engine->find("Menu/Icon")->getComponent<PromoClickController>();
  }
  // Reads the file, not the owner's memory, so it shows only what a Save has written.
  PromoDataSrialized saved() {
    return nrbf::decode(readWholeFile(engine->dataDirectory() / "Promodata.Gd"), PromoDataSrialized::recordType());
  }
  bool iconShown() { return engine->find("Menu/Icon")->shownSelf(); }

  // Beta alone has a wide picture, which makes the choice of the wide button certain whatever the
  // seed. The square pictures are one letter plus ".png", a form the button test checks.
  static inline const std::string kCatalogue = R"(
    {"name": "Promo", "components": [{"type": "PromoController", "adsList": ["Promo/A", "Promo/B", "Promo/C"]}],
     "children": [
      {"name": "A", "components": [{"type": "AdsList", "Name": "Alpha", "Icon": "a.png", "RectangleIcon": "",
        "BundleId": "com.example.alpha", "PunchLine": "First", "Rating": "4.1"}]},
      {"name": "B", "components": [{"type": "AdsList", "Name": "Beta", "Icon": "b.png", "RectangleIcon": "b-wide.png",
        "BundleId": "com.example.beta", "PunchLine": "Second", "Rating": "4.2"}]},
      {"name": "C", "components": [{"type": "AdsList", "Name": "Gamma", "Icon": "c.png", "RectangleIcon": "",
        "BundleId": "com.example.gamma", "PunchLine": "Third", "Rating": "4.3"}]}]})";

  std::unique_ptr<Engine> engine;
  PromoClickController* icon = nullptr;
};

// What the icon's search gives for a list, by drawing as it does from a copy of
// the generator: the entry shown, or 0 for a hidden icon.
std::int32_t expectedDraw(Random r, const std::vector<bool>& clicked) {
  // An empty list gives n = 0: the loop does not run, nothing is drawn from an empty range, and
  // the result is 0.
  const auto n = static_cast<std::int32_t>(clicked.size());
  for (std::int32_t draw = 0; draw < 4 * n; ++draw) {
    // `r` is a copy, so these draws leave the engine's generator where it was. The upper bound is
    // exclusive, as i indexes a list of n entries. Draws may repeat, so an unclicked game can be
    // missed: with one in four unclicked, 16 even draws all miss it about once in a hundred times.
    const std::int32_t i = r.range(0, n);
    if (!clicked[static_cast<std::size_t>(i)]) return i + 1;
  }
  return 0;
}

TEST_F(Promotion, TheIconDrawsAtMostFourTimesTheListForAnUnclickedGame) {
  struct Case {
    std::vector<bool> clicked;
  };
  // In turn: the first draw always hits, the result depends on the draws, every draw misses, and
  // there is nothing to draw from.
  const Case cases[] = {{{false, false, false}}, {{true, true, false, true}}, {{true, true, true}}, {{}}};
  for (const Case& c : cases) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(::testing::Message() << c.clicked.size() << " games, seed " << seed);
      start(c.clicked, seed);
      // Has to be copied directly before the refresh. The icon already drew during start(), and a
      // copy taken before that or after the refresh would be out of step with the draws being
      // checked.
      const Random before = engine->random();
      icon->refreshPromoData();
      const std::int32_t expected = expectedDraw(before, c.clicked);
      // Folds a hidden icon and an id of 0 into 0, the value expectedDraw gives for no game. The
      // next line then checks the visibility by itself.
      EXPECT_EQ(icon->promoId() != 0 && iconShown() ? icon->promoId() : 0, expected);
      EXPECT_EQ(iconShown(), expected != 0);
      if (expected) {
        EXPECT_EQ(icon->promoImage->sprite, "p" + std::to_string(expected) + ".png");
      }
      // Only the four-game list goes through all 40 seeds, as its outcome varies with the draws.
      // After a failure each remaining case stops after one seed, which keeps the output short.
      if (c.clicked.size() != 4 || ::testing::Test::HasFailure()) break;  // the draws of one seed show the rule
    }
  }
}

TEST_F(Promotion, DrawingANullEntryHidesTheIconAndAClickSkipsNullEntries) {
  // Games 1 and 3 unclicked, entry 1 null. The icon shows the first unclicked game
  // drawn unless a draw hits the null entry first.
  int hidden = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    start({false, false, false}, seed);
    PromoDataSrialized& list = PromoDataController::Instance->playerData;
    PromoDataSrialized withNull;
    // The new list is built apart because it copies entries from the old one. Games 1 and 3 keep
    // their ids and positions, with the null at index 1.
    withNull.PromoListList.add(list.PromoListList.entry(0));
    withNull.PromoListList.append(nullptr);
    withNull.PromoListList.add(list.PromoListList.entry(2));
    // `list` refers to the owner's live data, so this assignment is what the icon sees at its next
    // refresh.
    list = withNull;
    // Every game is unclicked, so the first draw decides.
    Random r = engine->random();
    // Index 0 shows game 1, index 1 is the null entry and hides the icon, and index 2 shows game
    // 3. A null ends the search at once; the icon does not draw again.
    const std::int32_t first = r.range(0, 3);
    const std::int32_t expected = first == 1 ? 0 : first + 1;
    icon->refreshPromoData();
    EXPECT_EQ(iconShown(), expected != 0);
    EXPECT_EQ(icon->promoId(), expected);
    if (!expected) {
      ++hidden;
      continue;
    }
    icon->PromoteGame();
    // Indexing counts null entries, so game 3 is still at index 2. The click has to pass the null
    // at index 1 to reach it.
    EXPECT_TRUE(list.PromoListList[static_cast<std::size_t>(expected - 1)].isPromoClicked);
    EXPECT_TRUE(list.PromoListList.isNull(1));
    // The click saves by itself, and the null entry goes into the file with the rest.
    EXPECT_EQ(saved(), list);
  }
  // These two bounds prove that both branches of the loop ran; without them the test could pass
  // having seen only one outcome.
  EXPECT_GT(hidden, 0) << "no seed drew the null entry";
  EXPECT_LT(hidden, 40) << "no seed drew a game";
}

TEST(PromotionLinks, OnlyWebAddressesMayBeOpenedWhateverTheSchemesCase) {
  struct Case {
    const char* address;
    bool web;
  };
  // Case is ignored, but the rest of the prefix must be complete: one slash after the colon is
  // refused, as is a bare scheme name. A leading space is not trimmed, so that address is refused
  // as well.
  for (const Case c : {Case{"https://example.com", true}, Case{"HTTPS://example.com", true},
                       Case{"Http://example.com", true}, Case{"hTtP://x", true}, Case{"file:///etc/passwd", false},
                       Case{"FILE:///etc/passwd", false}, Case{"https:/example.com", false}, Case{"HTTPS", false},
                       Case{"", false}, Case{" https://example.com", false}, Case{"javascript:alert(1)", false}}) {
    EXPECT_EQ(PromoController::IsWebAddress(c.address), c.web) << c.address;
  }
}

TEST_F(Promotion, AClickMarksSavesOpensMovesOnAndReports) {
  start({false, false, false}, 5);
  ASSERT_TRUE(iconShown());
  const std::int32_t first = icon->promoId();
  // A second entry with the same id is marked too.
  PromoDataController::Instance->playerData.PromoListList.add(
      PromoDataSerializeableScript{first, "https://example.com/again", false});
  // The click draws the next game, so the generator is copied first to replay that draw.
  const Random before = engine->random();
  icon->PromoteGame();
  std::vector<bool> clicked;
  // Turns "right for this entry" into true: the clicked id must be marked and the others must not.
  // If game 2 was clicked, the ids 1, 2, 3, 2 hold false, true, false, true, and each becomes
  // true.
  for (const auto& s : saved().PromoListList) clicked.push_back(s.Id == first ? s.isPromoClicked : !s.isPromoClicked);
  EXPECT_THAT(clicked, ::testing::Each(true)) << "only the clicked id is marked, in the file";
  // Exactly one address opens, that of the first entry with the id, although the added entry
  // shares the id and has a link of its own.
  EXPECT_THAT(engine->device().openedUrls, ElementsAre("https://example.com/game" + std::to_string(first)));
  ASSERT_EQ(engine->system<AnalyticsService>().sent().size(), 1u);
  EXPECT_EQ(engine->system<AnalyticsService>().sent()[0].name, "PromoClicked");
  EXPECT_THAT(engine->system<AnalyticsService>().sent()[0].params, IsEmpty());
  // Collected after the click, because the next draw already works with the new marks. The added
  // entry makes the list four long, so up to 16 draws are allowed.
  std::vector<bool> now;
  for (const auto& s : PromoDataController::Instance->playerData.PromoListList) now.push_back(s.isPromoClicked);
  // expectedDraw returns a position plus one, which equals the id for the first three entries
  // only. The fourth repeats the clicked id and is marked by now, so it cannot be the result.
  EXPECT_EQ(icon->promoId(), expectedDraw(before, now));
  EXPECT_NE(icon->promoId(), first);
}

TEST_F(Promotion, AllGamesClickedHideTheIconAlsoAfterARestart) {
  start({false});
  ASSERT_TRUE(iconShown());
  icon->PromoteGame();
  EXPECT_FALSE(iconShown());
  // Copied out, since the engine that knows the directory is destroyed on the next line.
  const auto dir = engine->dataDirectory();
  engine.reset();
  engine = makeEngineOn(dir);
  // The list is not set this time: the owner must get the click from the file. `icon` still points
  // into the old engine here, so the new icon is looked up by name.
  engine->keepAcrossLoads(engine->instantiate(engine->templateAsset("TestPromoOwner")));
  loadScene(*engine, R"({"objects": [{"name": "Icon", "components": [{"type": "Image"},
    {"type": "PromoClickController", "promoSpriteList": ["p1.png"], "promoImage": "Icon"}]}]})");
  // No frame has run since the load, so the icon must have hidden itself while the scene was
  // loading.
  EXPECT_FALSE(engine->find("Icon")->shownSelf());
}

TEST_F(Promotion, ALinkThatIsNoWebAddressIsShownButNeverOpened) {
  start({false});
  // Changes the memory only, leaving the file with the old link until the click saves the list.
  PromoDataController::Instance->playerData.PromoListList[0].gameLink = "file:///etc/passwd";
  icon->refreshPromoData();
  ASSERT_TRUE(iconShown());
  icon->PromoteGame();
  EXPECT_THAT(engine->device().openedUrls, IsEmpty());
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "not an http or https address"));
  // The refused link does not undo the click: the game is marked and saved, so it is not offered
  // again.
  EXPECT_TRUE(saved().PromoListList[0].isPromoClicked);
}

TEST_F(Promotion, WithoutAPromotionOwnerTheIconHides) {
  // start() is left out on purpose of the case: it would create the owner, whose absence is
  // tested. `icon` therefore stays null and the component is fetched from the scene.
  engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Icon", "components": [{"type": "Image"},
    {"type": "PromoClickController", "promoImage": "Icon"}]}]})");
  EXPECT_FALSE(engine->find("Icon")->shownSelf());
  engine->find("Icon")->getComponent<PromoClickController>()->PromoteGame();  // nothing shown: nothing happens
  EXPECT_THAT(engine->device().openedUrls, IsEmpty());
}

TEST_F(Promotion, ButtonsShowCatalogueGamesAndOpenTheirStorePages) {
  // The square button's game depends on the seed, so several are tried. Each round has its own
  // engine, so the opened addresses hold that round's click alone.
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    start({false}, seed);
    const auto* wide = engine->find("Menu/Wide")->getComponent<PromoButton>();
    EXPECT_EQ(wide->bundleID, "com.example.beta") << "the only game with a wide picture";
    EXPECT_EQ(wide->myIconImage->sprite, "b-wide.png");
    auto* square = engine->find("Menu/Square")->getComponent<PromoButton>();
    // Copied before the click, because the button moves on to another game later and its bundleID
    // may then differ.
    const std::string bundle = square->bundleID;
    EXPECT_THAT(bundle, ::testing::StartsWith("com.example."));
    EXPECT_EQ(square->myIconImage->sprite.substr(1), ".png");
    ASSERT_TRUE(engine->find("Menu/Square")->getComponent<Button>()->click());
    EXPECT_THAT(engine->device().openedUrls, ElementsAre(storePage(bundle)));
    // A marker no game uses, so a new choice shows even if it lands on the same game again.
    square->myIconImage->sprite = "stale";
    // The two runs close in on the delay from both sides: 1.9 s in total is too early, and 2.1 s
    // is late enough.
    runSeconds(*engine, 1.9);
    EXPECT_EQ(square->myIconImage->sprite, "stale");
    runSeconds(*engine, 0.2);
    EXPECT_NE(square->myIconImage->sprite, "stale") << "another game 2 s after the click";
  }
}

TEST_F(Promotion, AnEmptyCatalogueOrNoWidePictureHidesTheButtons) {
  // Alpha leaves RectangleIcon out altogether, where the shared catalogue gives it as an empty
  // string. The square picture is present, so only the wide button has nothing to show.
  const std::string noWide = R"(
    {"name": "Promo", "components": [{"type": "PromoController", "adsList": ["Promo/A"]}],
     "children": [{"name": "A", "components": [{"type": "AdsList", "Name": "Alpha", "Icon": "a.png",
       "BundleId": "com.example.alpha"}]}]})";
  const std::string empty = R"({"name": "Promo", "components": [{"type": "PromoController"}]})";
  struct Case {
    const std::string* catalogue;
    bool squareShown;
  };
  for (const Case c : {Case{&noWide, true}, Case{&empty, false}}) {
    start({false}, 1, *c.catalogue);
    EXPECT_FALSE(engine->find("Menu/Wide")->shownSelf());
    EXPECT_EQ(engine->find("Menu/Square")->shownSelf(), c.squareShown);
    // Calls the handler directly, as hiding the button does not by itself stop such a call. With
    // no game chosen it must open nothing.
    engine->find("Menu/Wide")->getComponent<PromoButton>()->OnButtonClick();
    EXPECT_THAT(engine->device().openedUrls, IsEmpty());
  }
}

TEST_F(Promotion, ThePopupShowsAGameInstallsItAndCloses) {
  start({false}, 3);
  // The catalogue owner is kept across the load.
  loadScene(*engine, R"({"objects": [{"name": "Popup", "components": [{"type": "CrossPromotion",
      "myIconImage": "Popup/Icon", "rectangleImage": "Popup/Wide", "gameName": "Popup/Name",
      "punchLine": "Popup/Line", "rating": "Popup/Rating"}], "children": [
      {"name": "Icon", "components": [{"type": "Image"}]}, {"name": "Wide", "components": [{"type": "Image"}]},
      {"name": "Name", "components": [{"type": "Text"}]}, {"name": "Line", "components": [{"type": "Text"}]},
      {"name": "Rating", "components": [{"type": "Text"}]}]}]})");
  auto* popup = engine->find("Popup")->getComponent<CrossPromotion>();
  // The index chosen at random by the popup is read back, so the checks hold for whichever game
  // came up. The reference points into the kept catalogue, not into the popup, so it is still good
  // after the popup has gone.
  const AdsList& game = *PromoController::instance->adsList[static_cast<std::size_t>(popup->randomIndex)];
  EXPECT_EQ(popup->bundleID, game.BundleId);
  EXPECT_EQ(popup->gameName->text, game.Name);
  EXPECT_EQ(popup->punchLine->text, game.PunchLine);
  EXPECT_EQ(popup->rating->text, game.Rating);
  EXPECT_EQ(popup->myIconImage->sprite, game.Icon);
  popup->OnInstallClick();
  // The popup is looked for only after this frame. From here on the `popup` pointer must not be
  // used, as its object no longer exists.
  runFrames(*engine, 1);
  EXPECT_THAT(engine->device().openedUrls, ElementsAre(storePage(game.BundleId)));
  EXPECT_EQ(engine->find("Popup"), nullptr);
}

}  // namespace
}  // namespace qm::test
