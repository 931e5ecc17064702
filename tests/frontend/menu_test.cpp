// The main menu: screens and popups, the back stack and the exit confirmation, the
// return requests of the level end, the owners made on the first entry, the links
// and the share sheet, play from the garage, and bad scene data.

#include "frontend/MainMenuManager.h"
#include "frontend/OutOfCashMenu.h"
#include "monetisation/AnalyticsScript.h"
#include "monetisation/PromoDataController.h"
#include "platform/audio/audio_source.h"
#include "platform/core/android_bridge.h"
#include "platform/render/quality.h"
#include "tests/frontend/menu_fixture.h"

#include <gmock/gmock.h>

#include <set>

namespace qm::test {
namespace {

using M = MenuNames;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Runs the main menu scene through FrontMenuTest and checks its screens, popups, stack and saved
// values, along with the links, events and log lines it leaves behind. State reaches the menu by
// two routes: profile values go through the tweak of enter, which saves them before the scene
// loads, while return requests and the game mode are statics set just before enter. Tests that
// enter once per table row drop the engine and then reset the statics first, so that no row
// inherits anything from the one before. A Load before a check makes it read the stored data.
TEST_F(FrontMenuTest, FirstEntryMakesTheOwnersFromTheirTemplatesAndShowsTheProfile) {
  // Without the recording ad manager the scene has to make its own AdsManager, which is what the
  // lines below look for.
  enter({}, /*withAds=*/false);
  ASSERT_TRUE(PlayerDataController::Instance);
  EXPECT_TRUE(PromoDataController::Instance);
  ASSERT_TRUE(AdsManager::instance);
  EXPECT_NE(AnalyticsScript::instance, nullptr);
  // The test has saved nothing itself, so the entry alone must have written the file.
  EXPECT_TRUE(std::filesystem::exists(engine->dataDirectory() / "GameState.Gd"));
  EXPECT_EQ(text("Canvas/TopBar/Gold/Value"), "1000");
  EXPECT_EQ(text("Canvas/TopBar/Cash/Value"), "2000");
  EXPECT_EQ(text("Canvas/TopBar/Rank/Value"), "1");
  EXPECT_EQ(shownScreen(), "MainMenu");
  EXPECT_THAT(menu().menusStack, ElementsAre(M::MAIN_MENU));

  // A second entry finds the owners and makes no others.
  const AdsManager* ads0 = AdsManager::instance.get();
  // Loads the scene again on the same engine. withAds counts just when the engine is made, so no
  // recording manager is added here.
  enter();
  EXPECT_EQ(AdsManager::instance.get(), ads0);
  EXPECT_EQ(engine->findObjectsOfType<PlayerDataController>(true).size(), 1u);
  EXPECT_EQ(engine->findObjectsOfType<AdsManager>(true).size(), 1u);
}

TEST_F(FrontMenuTest, BackStackSequences) {
  // Each step: an action, then what is shown and stacked.
  struct Step {
    std::string action;  // play, campaign, level1, home, settings, back, escape
    std::string screen;
    std::vector<M> stack;
    bool exitShown;
    std::vector<std::string> popups;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Stacks are written from the bottom up: the last entry is the current screen.
  const std::vector<M> main = {M::MAIN_MENU};
  const std::vector<M> mode = {M::MAIN_MENU, M::MODE_SELCT_MENU};
  const std::vector<M> level = {M::MAIN_MENU, M::MODE_SELCT_MENU, M::ENVIORNMENT_SELECTION};
  const std::vector<M> garage = {M::MAIN_MENU, M::MODE_SELCT_MENU, M::ENVIORNMENT_SELECTION, M::VEHICLE_MENU};
  // The longest row: play, campaign and level1 grow the stack from one entry to four, three backs
  // shrink it to one, and the fourth finds just the main menu and asks about leaving without
  // removing it. Going home pushes a second main menu instead of unwinding, so the next back
  // returns to the mode selection.
  const Case cases[] = {
      {"back on the main menu asks, and asks again",
       {{"back", "MainMenu", main, true, {}}, {"back", "MainMenu", main, true, {}}}},
      {"a popup closes first and leaves the stack",
       {{"play", "ModeSelection", mode, false, {}},
        {"settings", "ModeSelection", mode, false, {"Settings"}},
        {"back", "ModeSelection", mode, false, {}},
        {"back", "MainMenu", main, false, {}}}},
      {"play, campaign, level, then back four times",
       {{"play", "ModeSelection", mode, false, {}},
        {"campaign", "LevelSelection", level, false, {}},
        {"level1", "Garage", garage, false, {}},
        {"back", "LevelSelection", level, false, {}},
        {"back", "ModeSelection", mode, false, {}},
        {"back", "MainMenu", main, false, {}},
        {"back", "MainMenu", main, true, {}}}},
      {"home pushes the main menu again",
       {{"play", "ModeSelection", mode, false, {}},
        {"home", "MainMenu", {M::MAIN_MENU, M::MODE_SELCT_MENU, M::MAIN_MENU}, false, {}},
        {"back", "ModeSelection", mode, false, {}},
        {"back", "MainMenu", main, false, {}}}},
      {"the device back key",
       {{"play", "ModeSelection", mode, false, {}}, {"escape", "MainMenu", main, false, {}},
        {"escape", "MainMenu", main, true, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not per row, so the row does its work here, in the order TearDown
    // uses.
    engine.reset();
    resetStatics();
    enter();
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.action);
      if (s.action == "play") click("Canvas/MainMenu/Play");
      if (s.action == "campaign") click("Canvas/ModeSelection/Campaign");
      if (s.action == "level1") {
        click("Canvas/LevelSelection/Levels/Level1");
        frames(1);  // the garage opens on the next frame
      }
      if (s.action == "home") menu().BackToStartMenu();
      if (s.action == "settings") menu().openSettings();
      if (s.action == "back") menu().handleBackMenu();
      if (s.action == "escape") {
        // The release gets a frame of its own, so that a following escape step counts as a new
        // press and not as a held key.
        engine->input().press(Key::Escape);
        frames(1);
        engine->input().release(Key::Escape);
        frames(1);
      }
      EXPECT_EQ(shownScreen(), s.screen);
      EXPECT_THAT(menu().menusStack, ElementsAreArray(s.stack));
      // The current name and the top of the stack are separate fields and must agree after each
      // step.
      EXPECT_EQ(static_cast<int>(menu().currentMenuName), static_cast<int>(s.stack.back()));
      EXPECT_EQ(shown("Canvas/ExitMenu"), s.exitShown);
      EXPECT_THAT(shownPopups(), ElementsAreArray(s.popups));
    }
  }
}

TEST_F(FrontMenuTest, ExitConfirmationQuitsOrStays) {
  enter();
  // With a single screen on the stack, back opens the confirmation.
  menu().handleBackMenu();
  click("Canvas/ExitMenu/Panel/No");
  EXPECT_FALSE(shown("Canvas/ExitMenu"));
  EXPECT_FALSE(engine->device().quitRequested);
  // Asked a second time, to show that No leaves the question available.
  menu().handleBackMenu();
  click("Canvas/ExitMenu/Panel/Yes");
  // Quitting is a request recorded on the device, so the test itself goes on.
  EXPECT_TRUE(engine->device().quitRequested);
}

TEST_F(FrontMenuTest, OpeningAPopupClosesTheOther) {
  enter();
  menu().showSubMenu(SubMenuNames::SETTING_MENU);
  // Shown while the settings are still open: popups replace one another and do not stack.
  menu().showSubMenu(SubMenuNames::NO_VIDEO_POPUP);
  EXPECT_THAT(shownPopups(), ElementsAre("NoVideo"));
  EXPECT_TRUE(menu().isSubMenuVisible);
  // One close is enough. The settings do not come back from under the second popup.
  menu().CloseSubMenu();
  EXPECT_THAT(shownPopups(), IsEmpty());
  EXPECT_FALSE(menu().isSubMenuVisible);
}

TEST_F(FrontMenuTest, ReturnRequestsOpenTheScreenThatFits) {
  struct Case {
    const char* name;
    bool garage, campaign, mountain, modes, rankUp;
    std::string screen;
    MConstants::GAME_MODES mode;
    std::vector<std::string> popups;
    std::string afterBack;
  };
  using G = MConstants::GAME_MODES;
  // The garage flag leads to the level selection, and the campaign or mountain flag sets the mode;
  // with neither, the mode stays as it was. In the row after the last level the campaign flag
  // comes without the garage flag, so the mode screen opens and the mode stays FREE.
  const Case cases[] = {
      {"next campaign level", true, true, false, false, false, "LevelSelection", G::LEVEL, {}, "MainMenu"},
      {"next mountain level", true, false, true, false, false, "LevelSelection", G::MOUNTAIN_LEVELS, {}, "MainMenu"},
      {"skip in free roam keeps the mode", true, false, false, false, false, "LevelSelection", G::FREE, {}, "MainMenu"},
      {"after the last level", false, true, false, true, false, "ModeSelection", G::FREE, {}, "MainMenu"},
      {"rank up", false, false, false, false, true, "MainMenu", G::FREE, {"LevelUp"}, "MainMenu"},
      {"none", false, false, false, false, false, "MainMenu", G::FREE, {}, "MainMenu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    resetStatics();
    // A known starting mode, so that a row expecting LEVEL or MOUNTAIN_LEVELS proves the menu
    // changed it. It must come after resetStatics.
    MConstants::CurrentGameMode = G::FREE;
    MainMenuManager::isGoToGrage = c.garage;
    MainMenuManager::isGoToCampaign = c.campaign;
    MainMenuManager::isGoToMountain = c.mountain;
    MainMenuManager::isModeScreen = c.modes;
    MainMenuManager::isRankUp = c.rankUp;
    enter();
    EXPECT_EQ(shownScreen(), c.screen);
    EXPECT_EQ(MConstants::CurrentGameMode, c.mode);
    EXPECT_THAT(shownPopups(), ElementsAreArray(c.popups));
    // Entry uses the requests up. A flag left set would send the next visit to the menu to the
    // same screen again.
    EXPECT_FALSE(MainMenuManager::isGoToGrage || MainMenuManager::isModeScreen || MainMenuManager::isRankUp ||
                 MainMenuManager::isGoToCampaign || MainMenuManager::isGoToMountain);
    // An open popup takes the first back press, so the screen behind it needs another.
    if (!c.popups.empty()) menu().handleBackMenu();
    // One press goes from the level selection straight to the main menu, because a return request
    // leaves no mode screen on the stack in between. On the main menu itself it just raises the
    // exit question.
    menu().handleBackMenu();
    EXPECT_EQ(shownScreen(), c.afterBack);
  }
}

TEST_F(FrontMenuTest, EnoughExperienceOffersTheRankUp) {
  struct Case {
    int rank, xpoints;
    bool offered;
  };
  // The values sit on the edges: rank 1 moves up at 1000 points and not at 999, rank 2 at 3000 and
  // not at 2999. The last row must be one that offers the popup, since the click after the loop
  // collects it.
  const Case cases[] = {{1, 999, false}, {1, 1000, true}, {5, 14999, false}, {2, 2999, false}, {2, 3000, true}};
  for (const Case& c : cases) {
    engine.reset();
    resetStatics();
    enter([&](PlayerDataSerializeable& p) {
      p.Rank = c.rank;
      p.xpoints = c.xpoints;
    });
    EXPECT_EQ(shown("Canvas/Popups/LevelUp"), c.offered) << c.rank << " " << c.xpoints;
  }
  // Collected, the next entry does not offer it again.
  click("Canvas/Popups/LevelUp/Panel/Collect");
  // Same engine and no tweak, so the collected rank carries over. Rank 2 became 3, and 3000 points
  // are not enough for the next one.
  enter();
  EXPECT_FALSE(shown("Canvas/Popups/LevelUp"));
  EXPECT_EQ(profile().Rank, 3);
}

TEST_F(FrontMenuTest, EntryAppliesTheSavedSoundQualityAndSteering) {
  struct Case {
    bool sound, high;
    int control;
    float volume;
    int quality;
    bool tilt, wheel;
  };
  // Control 0 sets neither steering flag, 1 sets tilt and 2 sets the wheel. Sound gives volume 1
  // or 0, and quality is level 5 when high and 1 otherwise.
  const Case cases[] = {{true, false, 0, 1, 1, false, false}, {false, true, 1, 0, 5, true, false},
                        {true, true, 2, 1, 5, false, true}};
  for (const Case& c : cases) {
    engine.reset();
    resetStatics();
    enter([&](PlayerDataSerializeable& p) {
      p.isSoundOn = c.sound;
      p.isHighQuality = c.high;
      p.SelectedControl = c.control;
    });
    EXPECT_FLOAT_EQ(masterVolume(*engine), c.volume);
    EXPECT_EQ(qualityLevel(*engine), c.quality);
    EXPECT_EQ(DrivingSettings::useAccelerometer, c.tilt);
    EXPECT_EQ(DrivingSettings::useSteeringWheel, c.wheel);
  }
  // An unknown scheme leaves the flags as they were.
  menu().ChangeController(3);
  EXPECT_FALSE(DrivingSettings::useAccelerometer);
  EXPECT_TRUE(DrivingSettings::useSteeringWheel);
}

TEST_F(FrontMenuTest, LinksOpenTheirPagesAndSendTheirEvents) {
  enter();
  // The list is compared in full below, so it has to start empty.
  engine->device().openedUrls.clear();
  click("Canvas/MainMenu/RateUs");
  click("Canvas/MainMenu/VideoChannel");
  click("Canvas/MainMenu/SocialPage");
  EXPECT_THAT(engine->device().openedUrls,
              ElementsAre(MConstants::RATE_US, std::string(QM_VIDEO_CHANNEL_URL) + "?sub_confirmation=1",
                          std::string(QM_SOCIAL_PAGE_URL)));
  click("Canvas/MainMenu/MoreGames");
  EXPECT_THAT(shownPopups(), ElementsAre("MoreGames"));
  click("Canvas/MainMenu/Privacy");
  EXPECT_THAT(shownPopups(), ElementsAre("PrivacyPolicy"));
  // The policy page opens on the confirmation in the popup, not on the menu button that showed it.
  click("Canvas/Popups/PrivacyPolicy/Panel/Yes");
  EXPECT_EQ(engine->device().openedUrls.back(), QM_PRIVACY_POLICY_URL);
  click("Canvas/MainMenu/Leaderboard");
  click("Canvas/MainMenu/FreeGold");
  EXPECT_THAT(shownPopups(), ElementsAre("FreeGold"));
  // The whole list in order, so an extra event fails too. Seven events come from eight taps,
  // because the Yes in the privacy popup sends none.
  EXPECT_THAT(events(), ElementsAre("Rate Us", "Youtube", "FB", "More Games", "Privacy Policy", "Leaderboard",
                                    "FreeGold position=MainMenu"));
  // Each of the eight taps played the click.
  const AudioSource& ui = *at("UIAudio").getComponent<AudioSource>();
  EXPECT_EQ(ui.oneShotCount(), 8u);
  EXPECT_THAT(ui.oneShotClips(), Each(std::string("click")));
}

TEST_F(FrontMenuTest, PromotionIconShowsUnclickedGamesUntilNoneIsLeft) {
  enter();
  PromoDataSrialized& list = PromoDataController::Instance->playerData;
  // Which of the two games is drawn first is not fixed, so the ids are collected as a set.
  std::set<int> opened;
  // One unclicked game is used up per round. After two rounds none is left and the icon hides.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(shown("Canvas/MainMenu/Promo/Icon"));
    // Read before the click, because the click marks this game and draws another.
    const int id = menu().promoId();
    ASSERT_TRUE(id == 1 || id == 3) << id;  // game 2 was clicked already
    EXPECT_EQ(at("Canvas/MainMenu/Promo/Icon").getComponent<Image>()->sprite,
              "textures/ui/promo" + std::to_string(id) + ".png");
    engine->device().openedUrls.clear();
    click("Canvas/MainMenu/Promo/Icon");
    ASSERT_EQ(engine->device().openedUrls.size(), 1u);
    // Ids run in list order in this data, so game id is entry id - 1: game 3 is entry 2.
    EXPECT_EQ(engine->device().openedUrls[0], *list.PromoListList[static_cast<std::size_t>(id - 1)].gameLink);
    EXPECT_TRUE(list.PromoListList[static_cast<std::size_t>(id - 1)].isPromoClicked);
    opened.insert(id);
  }
  EXPECT_EQ(opened, (std::set<int>{1, 3}));
  EXPECT_FALSE(shown("Canvas/MainMenu/Promo/Icon"));
  EXPECT_EQ(events().back(), "PromoClicked");
  // Reads the list back from disk, which shows that the click saved its mark.
  PromoDataController::Instance->Load();
  EXPECT_TRUE(PromoDataController::Instance->playerData.PromoListList[0].isPromoClicked);  // saved

  // A link from the file that is no web address is marked clicked but not opened.
  PromoDataSrialized& reloaded = PromoDataController::Instance->playerData;
  reloaded.PromoListList[0].isPromoClicked = false;
  reloaded.PromoListList[0].gameLink = std::string("file:///etc/passwd");
  // The icon is hidden by now, so the entry is put in place by hand and the click handler called
  // directly.
  menu().promo = reloaded.PromoListList.entry(0);
  engine->device().openedUrls.clear();
  menu().PromoteGame();
  EXPECT_THAT(engine->device().openedUrls, IsEmpty());
  EXPECT_TRUE(reloaded.PromoListList[0].isPromoClicked);
  EXPECT_TRUE(engine->log().contains("not an http or https address"));
}

TEST_F(FrontMenuTest, APromotionLinkThatIsNoWebAddressIsMarkedButNeverOpened) {
  enter();
  // Every entry gets the bad link, so the outcome does not depend on which game is drawn.
  for (PromoDataSerializeableScript& e : PromoDataController::Instance->playerData.PromoListList)
    e.gameLink = "file:///etc/passwd";
  ASSERT_TRUE(shown("Canvas/MainMenu/Promo/Icon"));
  // Taken before the click, since the menu may show another game afterwards.
  const int id = menu().promoId();
  engine->device().openedUrls.clear();
  click("Canvas/MainMenu/Promo/Icon");
  EXPECT_THAT(engine->device().openedUrls, IsEmpty());
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "not an http or https address"));
  // A refused link still counts as clicked, so the same entry is not offered again.
  EXPECT_TRUE(PromoDataController::Instance->playerData.PromoListList[static_cast<std::size_t>(id - 1)].isPromoClicked);
  EXPECT_EQ(events().back(), "PromoClicked");
}

TEST_F(FrontMenuTest, APromotionClickOpensTheEntryDrawnEvenWhenAnotherSharesItsId) {
  // Two entries with Id 2: the first clicked, the second not. Only the second can be
  // drawn, and its link is the one opened; the scheme's case does not matter.
  enter();
  PromoDataSrialized& list = PromoDataController::Instance->playerData;
  // Clearing the list also drops the entry drawn on entering, so refreshPromoData must run before
  // the icon is used.
  list.PromoListList.clear();
  list.PromoListList.add(PromoDataSerializeableScript{2, "https://example.com/clicked", true});
  list.PromoListList.add(PromoDataSerializeableScript{2, "HTTPS://example.com/Drawn", false});
  menu().refreshPromoData();
  // Compares the entry itself, since the id 2 would fit both.
  ASSERT_EQ(menu().promo, list.PromoListList.entry(1));
  engine->device().openedUrls.clear();
  click("Canvas/MainMenu/Promo/Icon");
  EXPECT_THAT(engine->device().openedUrls, ElementsAre("HTTPS://example.com/Drawn"));
  EXPECT_TRUE(list.PromoListList[0].isPromoClicked);
  EXPECT_TRUE(list.PromoListList[1].isPromoClicked);
  // Both entries are clicked now, so nothing is left to draw.
  EXPECT_FALSE(shown("Canvas/MainMenu/Promo/Icon"));
}

TEST_F(FrontMenuTest, ShareSendsThePlainTextIntentAndFillsTheClipboard) {
  enter();
  std::vector<std::string> clipboard;
  // Stands in for the window's clipboard and keeps each text, so that an extra copy would show in
  // the comparison.
  engine->setClipboardHandler([&](const std::string& t) {
    clipboard.push_back(t);
    return true;
  });
  click("Canvas/MainMenu/Share");
  const auto& started = engine->system<AndroidBridge>().started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].action, "android.intent.action.SEND");
  EXPECT_EQ(started[0].type, "text/plain");
  EXPECT_EQ(started[0].subject, "Ostrelle");
  EXPECT_EQ(started[0].text, "Free Download Quillmoor from Google Play Store. " + MConstants::RATE_US);
  // The clipboard gets the same text as the intent, and gets it once.
  EXPECT_THAT(clipboard, ElementsAre(started[0].text));
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "share: action android.intent.action.SEND"));

  // Headless, without a window, the text goes nowhere but the share is still recorded.
  engine->setClipboardHandler(nullptr);
  menu().shareText();
  // Two in all: the tap before and this direct call.
  EXPECT_EQ(engine->system<AndroidBridge>().started().size(), 2u);
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "clipboard: no window"));
}

TEST_F(FrontMenuTest, PlayPicksTheSceneAndEnvironmentByMode) {
  using G = MConstants::GAME_MODES;
  struct Case {
    G mode;
    int level;
    std::string scene;
    int environment;
  };
  // SceneForMode is static and works from its two arguments, so this test needs no engine and no
  // scene.
  const Case cases[] = {{G::LEVEL, 7, "Garbage_Truck_Environmnet_Final_05", 1},
                        {G::TRUCK_PARKING, 1, "Prado_Parking Environment New", 4},
                        {G::FREE, 1, "Garbage_Truck_Environmnet_Free", 3}};
  for (const Case& c : cases) {
    const auto start = MainMenuManager::SceneForMode(static_cast<int>(c.mode), c.level);
    EXPECT_EQ(start.scene, c.scene);
    EXPECT_EQ(start.environment, c.environment);
  }
  // The two mountain scenes follow no regular pattern over the levels, so all fifteen are listed:
  // eight in snow, and levels 2, 3, 6, 8, 9, 11 and 14 in summer. The environment is 2 for both.
  for (int level = 1; level <= 15; ++level) {
    const bool snow = level == 1 || level == 4 || level == 5 || level == 7 || level == 10 || level == 12 ||
                      level == 13 || level == 15;
    const auto start = MainMenuManager::SceneForMode(static_cast<int>(G::MOUNTAIN_LEVELS), level);
    EXPECT_EQ(start.scene, snow ? "5th_Snow_Environmnet" : "6th_Summer_Environmnet") << level;
    EXPECT_EQ(start.environment, 2);
  }
}

TEST_F(FrontMenuTest, PlayWithALockedTruckOpensTheBuyPathAndLoadsNothing) {
  enter([](PlayerDataSerializeable& p) {
    p.CurrentSelectedVehicle = 2;  // 5000 gold, locked
    p.PlayerGold = 3200;
  });
  // Called directly from the main menu. The locked truck is met before any load is asked for, and
  // the missing gold is 5000 - 3200 = 1800.
  menu().openGameModesMenu();
  EXPECT_THAT(shownPopups(), ElementsAre("OutOfCash"));
  EXPECT_TRUE(OutOfCashMenu::isCarBuy);
  EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/Required/Value"), "1800");
  EXPECT_EQ(text("Canvas/Popups/OutOfCash/Panel/Total/Value"), "3200");
  EXPECT_FALSE(engine->sceneLoadPending());
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().CurrentEnvironment, 1);  // nothing saved
}

TEST_F(FrontMenuTest, BadSceneDataIsReportedAndTheMenuKeepsWorking) {
  enter();
  engine->log().clear();
  // A popup value outside the list.
  menu().showSubMenu(static_cast<SubMenuNames>(20));
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "MenuController"));
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "subMenusList has no popup 20"));
  EXPECT_THAT(shownPopups(), IsEmpty());
  // Lists shorter than the enumerations: one error when the menu is made; the
  // screens that exist still work.
  engine->log().clear();
  // Two screens are left, the main menu and the mode selection, and three popups.
  menu().menusList.resize(2);
  menu().subMenusList.resize(3);
  // The menu was made with full lists, so its creation step is run again by hand to check the
  // shortened ones.
  menu().onCreate();
  // Both short lists share one message, so the count is 1 and not 2. This needs the log cleared
  // above.
  EXPECT_EQ(engine->log().count(LogLevel::Error), 1u);
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "menusList lists 2 screens and subMenusList 3 popups"));
  menu().StartMenuDrive();
  EXPECT_EQ(shownScreen(), "ModeSelection");
  // The garage has value 3, while the positions left are 0 and 1.
  menu().showMenu(M::VEHICLE_MENU);  // not in the shortened list
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "menusList has no screen 3"));
  // This back press is spent on the screen that could not be shown: the view ends on the mode
  // selection and not on the main menu.
  menu().handleBackMenu();
  EXPECT_EQ(shownScreen(), "ModeSelection");
  // This popup lies outside the three that are left, so nothing opens, while the settings below
  // are still in the list and work.
  menu().showSubMenu(SubMenuNames::LEVEL_UP);
  EXPECT_THAT(shownPopups(), IsEmpty());
  menu().showSubMenu(SubMenuNames::SETTING_MENU);
  EXPECT_THAT(shownPopups(), ElementsAre("Settings"));
}

}  // namespace
}  // namespace qm::test
