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
  return runProof(*engine, ProofCase{mode, scene, number, "case"});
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
  for (const Case& c : {Case{2, "lost: TIME OVER!"}, Case{4, "no ProofRoute for this level"}}) {
    const ProofResult r = prove("ProofLevels", Mode::LEVEL, c.level);
    EXPECT_FALSE(r.passed) << c.level;
    EXPECT_EQ(r.result.substr(0, c.expected.size()), c.expected) << r.result;
  }
}

TEST(LevelProof, ALapLevelCountsThePlayersLapsAndWaitsForTheOpponent) {
  const ProofResult r = prove("ProofLevels", Mode::LEVEL, 3);
  EXPECT_TRUE(r.passed) << r.result;
  EXPECT_EQ(r.result.substr(0, 13), "won: 2 laps, ") << r.result;
  EXPECT_GT(r.opponentsTime, 0);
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
