// The road of one level, from a first start: menu, mode, level grid, garage, play
// into the gameplay scene (profile saved, loading popup, background load), the
// level end, and back to the screen each return request asks for.

#include "level/HudMenuManager.h"
#include "tests/frontend/menu_fixture.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

using G = MConstants::GAME_MODES;

class Road : public FrontMenuTest {
 protected:
  void SetUp() override {
    FrontMenuTest::SetUp();
    // The small test level stands in for every gameplay scene.
    MConstants::OffCityEnv = MConstants::MountainEnv = MConstants::MountainEnv6 = "TestCityLevel";
  }
};

TEST_F(Road, FirstStartPlaysALevelAndComesBackThroughEachReturnRequest) {
  struct Case {
    const char* name;
    const char* modeButton;
    int frontier;  // the profile's frontier in that mode (1 on a first start)
    bool win;
    const char* endButton;
    std::string screen;  // of the menu entered next
    G mode;
    int currentLevel;  // the grid's current level afterwards
    std::string afterBack;
  };
  const Case cases[] = {
      {"next campaign level", "Campaign", 1, true, "Next", "LevelSelection", G::LEVEL, 2, "MainMenu"},
      {"next mountain level", "Mountain", 1, true, "Next", "LevelSelection", G::MOUNTAIN_LEVELS, 2, "MainMenu"},
      {"after the last level", "Campaign", 15, true, "Next", "ModeSelection", G::LEVEL, 0, "MainMenu"},
      {"skip a lost level", "Campaign", 1, false, "SkipYes", "LevelSelection", G::LEVEL, 2, "MainMenu"},
      {"continue", "Campaign", 1, true, "Continue", "MainMenu", G::LEVEL, 0, "MainMenu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    resetStatics();
    MConstants::OffCityEnv = MConstants::MountainEnv = MConstants::MountainEnv6 = "TestCityLevel";
    const bool mountain = std::string(c.modeButton) == "Mountain";
    if (c.frontier == 1 && c.win) {
      enter();  // a first start: the profile is made from the defaults
    } else {
      enter([&](PlayerDataSerializeable& p) {
        (mountain ? p.LastUnlockedMountainLevel : p.LastUnlockedLevel) = c.frontier;
        (mountain ? p.currentSelectMountainLevel : p.currentSelectLevel) = c.frontier;
        p.PlayerGold = 5000;
      });
    }
    click("Canvas/MainMenu/Play");
    click(std::string("Canvas/ModeSelection/") + c.modeButton);
    click("Canvas/LevelSelection/Levels/Level" + std::to_string(c.frontier));
    frames(1);
    ASSERT_EQ(shownScreen(), "Garage");
    click("Canvas/Garage/Play");
    EXPECT_THAT(shownPopups(), ::testing::ElementsAre("Loading"));
    frames(1);
    ASSERT_EQ(engine->sceneName(), "TestCityLevel");
    EXPECT_EQ(MConstants::CurrentLevelNumber, c.frontier);
    EXPECT_EQ(profile().CurrentEnvironment, mountain ? 2 : 1);
    frames(1);

    MConstants::isPlayerWin = c.win;
    HudMenuManager::instance->GameOver();
    click(std::string("LevelEnd/Menu/") + c.endButton);
    EXPECT_EQ(engine->sceneName(), "UIScene");  // the level end loads the menu scene
    enter();                                    // played here by its headless twin
    EXPECT_EQ(shownScreen(), c.screen);
    EXPECT_EQ(MConstants::CurrentGameMode, c.mode);
    if (c.currentLevel > 0) {
      EXPECT_TRUE(shown("Canvas/LevelSelection/Levels/Level" + std::to_string(c.currentLevel) + "/Current"));
      EXPECT_EQ(MConstants::CurrentLevelNumber, c.currentLevel);
    }
    menu().handleBackMenu();
    EXPECT_EQ(shownScreen(), c.afterBack);
  }
}

TEST_F(Road, RetryReloadsTheGameplaySceneAndThePlayedChoiceIsInTheFile) {
  enter();
  click("Canvas/MainMenu/Play");
  click("Canvas/ModeSelection/Campaign");
  click("Canvas/LevelSelection/Levels/Level1");
  frames(1);
  click("Canvas/Garage/Next");  // truck 2: locked, play opens the buy path
  click("Canvas/Garage/Play");
  EXPECT_THAT(shownPopups(), ::testing::ElementsAre("OutOfCash"));
  EXPECT_FALSE(engine->sceneLoadPending());
  runSeconds(*engine, 1.6);
  click("Canvas/Garage/Previous");
  click("Canvas/Garage/Play");
  frames(1);
  ASSERT_EQ(engine->sceneName(), "TestCityLevel");
  const ProcessResult shownFile = runProcess(
      {QM_GAME_EXE, "save", "show", (engine->dataDirectory() / "GameState.Gd").string()},
      engine->dataDirectory() / "save-show.log");
  ASSERT_EQ(shownFile.status, 0) << shownFile.output;
  EXPECT_NE(shownFile.output.find("\"CurrentSelectedVehicle\": 1"), std::string::npos) << shownFile.output;
  EXPECT_NE(shownFile.output.find("\"CurrentEnvironment\": 1"), std::string::npos);
  EXPECT_NE(shownFile.output.find("\"currentSelectLevel\": 1"), std::string::npos);

  frames(1);
  MConstants::isPlayerWin = false;
  HudMenuManager::instance->GameOver();
  click("LevelEnd/Menu/Retry");
  frames(1);
  EXPECT_EQ(engine->sceneName(), "TestCityLevel");
  EXPECT_TRUE(sent("level_start level_index=1"));
}

}  // namespace
}  // namespace qm::test
