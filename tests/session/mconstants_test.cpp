// Session state: the scene of each environment and what survives scene loads.

#include "session/MConstants.h"
#include "platform/core/registry.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Checks how an environment and level number become a scene name, what the store address holds,
// and how the session's static fields behave. The scene lookup is a plain function of its two
// numbers, while the session fields are process-wide and belong to no scene. Tests that write
// those fields therefore call resetStatics first and last, so no test sees values left by another.
TEST(MConstants, SceneOfEachEnvironment) {
  struct Case {
    int environment;
    int level;
    std::optional<std::string> scene;
  };
  // A number with no environment gives nullopt, not a default scene. Levels 1 and 9 of environment
  // 1 share one scene.
  const Case cases[] = {
      {1, 1, "Garbage_Truck_Environmnet_Final_05"},
      {1, 9, "Garbage_Truck_Environmnet_Final_05"},
      {3, 1, "Garbage_Truck_Environmnet_Free"},
      {4, 2, "Prado_Parking Environment New"},
      {0, 1, std::nullopt},
      {5, 1, std::nullopt},
      {-1, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MConstants::SceneForEnvironment(c.environment, c.level), c.scene) << c.environment;
  }
}

TEST(MConstants, MountainLevelsAlternateBetweenTheSnowAndTheSummerScene) {
  // Levels outside this set expect the summer scene, including 0 and 16 at the ends of the loop: 7
  // gives snow, 8 gives summer.
  const std::set<int> snow = {1, 4, 5, 7, 10, 12, 13, 15};
  for (int level = 0; level <= 16; ++level) {
    const std::string expected = snow.count(level) ? "5th_Snow_Environmnet" : "6th_Summer_Environmnet";
    EXPECT_EQ(MConstants::SceneForEnvironment(2, level), expected) << "level " << level;
  }
}

// The rating address is a web page whose query names the game by its application
// id, once, under the key "id".
TEST(MConstants, StorePageCarriesTheApplicationId) {
  const std::string& url = MConstants::RATE_US;
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  const std::size_t query = url.find('?');
  ASSERT_NE(query, std::string::npos) << url;
  std::vector<std::string> ids;
  std::istringstream params(url.substr(query + 1));
  // Collects each "id=" parameter, so a repeated one makes two entries and fails the comparison
  // below.
  for (std::string param; std::getline(params, param, '&');) {
    if (param.rfind("id=", 0) == 0) ids.push_back(param.substr(3));
  }
  // An empty id would match a bare "id=" in the address.
  ASSERT_FALSE(std::string(MConstants::StoreAppId).empty());
  EXPECT_EQ(ids, std::vector<std::string>{MConstants::StoreAppId}) << url;
}

TEST(MConstants, SessionStateSurvivesSceneLoads) {
  resetStatics();
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestMenu"), "");
  MConstants::CurrentGameMode = MConstants::GAME_MODES::MOUNTAIN_LEVELS;
  MConstants::CurrentLevelNumber = 7;
  MConstants::collisionCount = 3;
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  ASSERT_EQ(engine->loadSceneNow("TestMenu"), "");
  EXPECT_EQ(MConstants::CurrentGameMode, MConstants::GAME_MODES::MOUNTAIN_LEVELS);
  EXPECT_EQ(MConstants::CurrentLevelNumber, 7);
  EXPECT_EQ(MConstants::collisionCount, 3);
  resetStatics();
}

TEST(MConstants, StaticFieldsAreReachableByName) {
  resetStatics();
  const StaticInfo* info = Registry::global().findStatic("MConstants");
  ASSERT_NE(info, nullptr);
  // Changes whenever a field is registered or removed.
  EXPECT_EQ(info->fields.size(), 21u);
  // Enums are saved by name, not by number.
  EXPECT_EQ(info->field("CurrentGameMode")->save(), Value("TRUCK_PARKING"));
  NoReferenceContext ctx;
  info->field("CurrentGameMode")->load(Value("FREE"), ctx);
  EXPECT_EQ(MConstants::CurrentGameMode, MConstants::GAME_MODES::FREE);
  info->field("GARBAGE_AMOUNT")->load(Value(1210), ctx);
  EXPECT_EQ(MConstants::GARBAGE_AMOUNT, 1210);
  resetStatics();
}

}  // namespace
}  // namespace qm::test
