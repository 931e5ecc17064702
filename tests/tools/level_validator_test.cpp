// The level validator on small scenes of tests/data, each with faults of one area.

#include "tools/LevelValidator.h"

#include "tests/support/fixture.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

struct Expected {
  std::string path;
  std::string rule;
  std::string says;  // a part of the message
};

// Every expected problem is reported once, and nothing else.
void expectProblems(const std::string& scene, const std::vector<Expected>& expected) {
  auto engine = test::makeEngine();
  const std::vector<ValidationProblem> found = validateScene(*engine, scene);
  std::string all;
  for (const ValidationProblem& p : found) all += formatProblem(p) + "\n";
  for (const Expected& e : expected) {
    const auto n = std::count_if(found.begin(), found.end(), [&](const ValidationProblem& p) {
      return p.scene == scene && p.path == e.path && p.rule == e.rule && p.message.find(e.says) != std::string::npos;
    });
    EXPECT_EQ(n, 1) << scene << ": " << e.path << ": " << e.rule << ": ..." << e.says << "...\nfound:\n" << all;
  }
  EXPECT_EQ(found.size(), expected.size()) << all;
}

TEST(LevelValidator, ACleanSceneHasNoProblems) { expectProblems("ProofLevels", {}); }

TEST(LevelValidator, LevelsChainsCutScenesSpawnsAndVolumes) {
  expectProblems("ValidateBroken",
                 {{"Session", "level list", "Levels entry 3 is empty"},
                  {"-", "load", "level 3"},
                  {"Levels/L1/P1", "checkpoint chain", "nextPoint 'Levels/L1/Sign' has no CheckPoint"},
                  {"Levels/L2/P2", "checkpoint chain", "ends here without a finish point"},
                  {"Levels/L2/Loop2", "checkpoint chain", "loops back into the chain"},
                  {"Levels/L1/Far", "cut-scenes", "loadItemList has 0 cut-scenes for 1 trucks"},
                  {"Levels/L2/Finish", "cut-scenes", "no GoodsBehaviourController"},
                  {"Levels/L1/Start", "spawn point", "no ground within 5 m below"},
                  {"Levels/L2/Start", "spawn point", "inside or against 'Wall'"},
                  {"Levels/L1/Far", "reachable", "32.0 m beyond the edge of the nearest road"},
                  {"Levels/L1/High", "reachable", "spans y 10.5 to 13.5"}});
}

// Starts the casts from the start cannot judge: inside a solid they see nothing,
// and a roof is ground to them, even one tagged as land, which no road or route
// reaches (while the open ground beside the road is fine). And a level listed
// twice hides the level it stands in for.
TEST(LevelValidator, StartsInsideOrOnTopOfBuildingsAndLevelsListedTwice) {
  expectProblems("ValidateStarts",
                 {{"Levels/L1/Start", "spawn point", "would be inside 'House'"},
                  {"Levels/L2/Start", "spawn point", "stands on 'Tower' at y 36.0, not on a road"},
                  {"Levels/L4/Start", "spawn point", "stands on 'Depot/Roof' at y 20.5, not on a road or the ground"},
                  {"Session", "level list", "entries 3 and 4 are the same level 'Levels/L3'"}});
}

TEST(LevelValidator, ParkingStartsNeedTheirChainsAndLevelEntries) {
  expectProblems("ValidateParking", {{"Session", "level list", "needs entry 3 (parking start 3 draws it)"},
                                     {"Bays/B2", "bay chain", "the bay has no NextPoint"},
                                     {"Starts/S3", "bay chain", "no FreeModeSpawnpoint"}});
}

TEST(LevelValidator, FreeRoamSetsAreCheckedInTheCopiesThePlayMakes) {
  expectProblems("ValidateFree",
                 {{"Session", "free-roam sets", "FreeLevelsPoints is empty"},
                  {"FreeWorld", "free-roam sets", "the bin-stop set has 3 stops"},
                  {"FreeWorld/FreeCycleDrops/Drop2", "reachable", "beyond the edge of the nearest road"}});
}

TEST(LevelValidator, LoadErrorsNameTheObject) {
  expectProblems("ValidateDangling", {{"Session", "load", "no object at path 'Levels/L9'"}});
  auto engine = test::makeEngine();
  const auto missing = validateScene(*engine, "NoSuchScene");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].rule, "load");
}

TEST(LevelValidator, TheCommandPrintsOneLinePerProblemAndFailsOnAny) {
  const auto log = test::freshDataDir() / "validate.log";
  const auto bad = test::runProcess({QM_GAME_EXE, "validate", "--content-dir", test::testDataDir().string(), "ValidateParking"}, log);
  EXPECT_EQ(bad.status, 1) << bad.output;
  EXPECT_NE(bad.output.find("ValidateParking: Bays/B2: bay chain: the bay has no NextPoint\n"), std::string::npos) << bad.output;
  const auto good = test::runProcess({QM_GAME_EXE, "validate", "--content-dir", test::testDataDir().string(), "ProofLevels"}, log);
  EXPECT_EQ(good.status, 0) << good.output;
}

}  // namespace
}  // namespace qm
