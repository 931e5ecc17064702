// The autopilot proof on small levels of tests/data: what it counts as finished,
// and how it reports what is not.

#include "tools/LevelProof.h"

#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using Mode = MConstants::GAME_MODES;

ProofResult prove(const std::string& scene, Mode mode, std::int32_t number) {
  auto engine = test::makeEngine();
  ProofOptions options;
  options.profileOwner = "TestProfileOwner";
  return runProof(*engine, ProofCase{mode, scene, number, "case"}, options);
}

TEST(LevelProof, ABinLevelIsDrivenThroughItsStopToTheFinishInsideItsLimit) {
  const ProofResult r = prove("ProofLevels", Mode::LEVEL, 1);
  EXPECT_TRUE(r.passed) << r.result;
  EXPECT_EQ(r.result, "won");
  EXPECT_EQ(r.timeLimit, 80);
  // The stop's 13 s cut-scene and the 11 s from the finish to the level end are in it.
  EXPECT_GT(r.timeUsed, 13 + 11);
  EXPECT_LT(r.timeUsed, 80);
}

TEST(LevelProof, FailuresSayWhatWentWrong) {
  struct Case {
    std::int32_t level;
    std::string expected;  // the start of the result
  };
  for (const Case& c : {Case{2, "lost: TIME OVER!"}, Case{4, "no ProofRoute for this level"},
                        Case{5, "opponent 'Levels/Astray/Wanderer' left the road at"}}) {
    const ProofResult r = prove("ProofLevels", Mode::LEVEL, c.level);
    EXPECT_FALSE(r.passed) << c.level;
    EXPECT_EQ(r.result.substr(0, c.expected.size()), c.expected) << r.result;
  }
}

TEST(LevelProof, ATruckThatNeverGetsAwayFromItsStartFailsWithinAMinute) {
  // Its route begins with a stop it waits at for ten minutes: standing at a stop is
  // no stuck truck, and the level is untimed, so only this rule ends the case
  // before the cap.
  const ProofResult r = prove("ProofStuck", Mode::LEVEL, 1);
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.result.substr(0, 21), "never left its start:") << r.result;
  EXPECT_NE(r.result.find("after 60 s"), std::string::npos) << r.result;
}

TEST(LevelProof, ALapLevelIsWonAsPlayedAndItsOpponentsFinishWhenTheyRace) {
  // As played (a profile owner hides the opponents) the truck wins alone; started on
  // its own the opponent races and must finish its laps too.
  const ProofResult r = prove("ProofLevels", Mode::LEVEL, 3);
  EXPECT_TRUE(r.passed) << r.result;
  EXPECT_EQ(r.result, "won: 2 laps, place 1");
  EXPECT_GT(r.opponentsTime, 30) << proofTable({r});
}

TEST(LevelProof, EveryParkingStartIsDrawnAndDrivenThroughItsWholeBayChain) {
  struct Case {
    std::int32_t start;
    std::string result;
  };
  for (const Case& c : {Case{1, "2 bays, won"}, Case{2, "2 bays"}}) {
    const ProofResult r = prove("ProofParking", Mode::TRUCK_PARKING, c.start);
    EXPECT_TRUE(r.passed) << c.start << ": " << r.result;
    EXPECT_EQ(r.result, c.result);
    EXPECT_NEAR(r.timeLimit, 200, 0.1) << "a full fuel gauge lasts 200 s";
  }
}

TEST(LevelProof, FreeRoamGoesFromEmptyToFullToADropOffAndEmptyAgain) {
  const ProofResult r = prove("ProofFree", Mode::FREE, 0);
  EXPECT_TRUE(r.passed) << r.result;
  // 320 to 479 kg a stop: full after 7 to 10 stops.
  EXPECT_EQ(r.result.substr(0, 16), "cycle done: full") << r.result;
  EXPECT_EQ(r.timeLimit, 0);
}

TEST(LevelProof, ResultsSurviveTheTripBetweenProcessesAndMakeATable) {
  ProofResult r;
  r.label = "city 3";
  r.passed = false;
  r.result = "lost: CRASHED!\tat (1, 2)";
  r.timeUsed = 41.5;
  r.timeLimit = 90;
  ProofResult back;
  ASSERT_TRUE(decodeProofResult(encodeProofResult(r), back));
  EXPECT_EQ(back.label, "city 3");
  EXPECT_FALSE(back.passed);
  EXPECT_EQ(back.result, "lost: CRASHED! at (1, 2)");
  EXPECT_DOUBLE_EQ(back.timeUsed, 41.5);
  EXPECT_FALSE(decodeProofResult("city 3\t1", back));
  const std::string table = proofTable({back});
  EXPECT_NE(table.find("city 3       FAIL"), std::string::npos) << table;
  EXPECT_NE(table.find("48.5 s (54 %)"), std::string::npos) << table;
  EXPECT_NE(table.find("0 of 1 passed"), std::string::npos) << table;
}

}  // namespace
}  // namespace qm
