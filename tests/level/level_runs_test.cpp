// The player's kept runs of the numbered levels: the last and the best run land
// beside the profile, the best one drives a ghost through the level played again,
// and a folder that cannot take them costs a warning, not the game.

#include "level/HudMenuManager.h"
#include "level/LevelRuns.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/ReadyToGO.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/text.h"
#include "platform/replay/replay.h"
#include "tests/support/fixture.h"
#include "tools/LevelProof.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace qm::test {
namespace {

using Mode = MConstants::GAME_MODES;

class LevelRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LevelRuns::setKeeping(true, "test");
    dataDir = freshDataDir();
  }
  void TearDown() override {
    LevelRuns::setKeeping(false);
    LevelRuns::sceneEnded();
    MConstants::ResetToStartValues();
  }
  ProofResult play(std::int32_t level) {
    auto engine = makeEngineOn(dataDir);
    ProofOptions options;
    options.profileOwner = "TestProfileOwner";
    // The proof reads and clears the log every frame: its warnings are echoed aside.
    std::FILE* echo = std::tmpfile();
    engine->log().echoTo(echo, LogLevel::Warning);
    ProofResult r = runProof(*engine, ProofCase{Mode::LEVEL, "ProofLevels", level, "case"}, options);
    engine->log().echoTo(nullptr);
    log = engine->log().entries().empty() ? "" : engine->log().entries().back().text;
    warningLines.clear();
    std::rewind(echo);
    char line[4096];
    while (std::fgets(line, sizeof line, echo)) warningLines.emplace_back(line);
    std::fclose(echo);
    return r;
  }
  std::filesystem::path file(std::int32_t level, bool best) const {
    return dataDir / "replays" / ("LEVEL-" + std::to_string(level) + (best ? "-best.qmr" : "-last.qmr"));
  }
  std::filesystem::path dataDir;
  std::string log;
  std::vector<std::string> warningLines;  // the last play's warnings
  std::error_code ignored;
};

TEST_F(LevelRunsTest, AWonLevelKeepsItsLastAndBestRunAndALostOneOnlyItsLast) {
  const ProofResult won = play(1);
  ASSERT_TRUE(won.passed) << won.result;
  const ReplayFile last = readReplayFile(file(1, false));
  EXPECT_EQ(last.outcome, "won");
  EXPECT_EQ(last.scene, "ProofLevels");
  EXPECT_EQ(last.level, 1);
  EXPECT_NEAR(last.playSeconds, won.timeUsed, 0.5);
  EXPECT_GT(last.track.size(), 100u);
  EXPECT_TRUE(std::filesystem::exists(file(1, true)));

  const ProofResult lost = play(2);  // TIME OVER
  EXPECT_FALSE(lost.passed);
  EXPECT_EQ(readReplayFile(file(2, false)).outcome, "lost");
  EXPECT_FALSE(std::filesystem::exists(file(2, true)));
}

// Level 1 of the proof's test levels, started as the mission panel starts it; the
// test truck gets a body shape to look like.
std::unique_ptr<Engine> startLevelOne(const std::filesystem::path& dataDir) {
  auto engine = makeEngineOn(dataDir);
  engine->keepAcrossLoads(engine->instantiate(engine->templateAsset("TestProfileOwner")));
  MConstants::CurrentGameMode = Mode::LEVEL;
  MConstants::CurrentLevelNumber = 1;
  EXPECT_EQ(engine->loadSceneNow("ProofLevels"), "");
  engine->frame(1.0 / 60);
  SceneObject* truck = PlayerVehicleSpawner::instance ? PlayerVehicleSpawner::instance->player.get() : nullptr;
  EXPECT_NE(truck, nullptr);
  if (truck) truck->addComponent<MeshRenderer>().mesh = "box";
  engine->findObjectOfType<ReadyToGO>(true)->StartGame();
  return engine;
}

TEST_F(LevelRunsTest, TheBestRunDrivesAGhostAlongItsPathUnlessGhostsAreOff) {
  ASSERT_TRUE(play(1).passed);
  const ReplayFile best = readReplayFile(file(1, true));
  for (const bool shown : {true, false}) {
    {
      auto setting = makeEngineOn(dataDir);
      LevelRuns::setGhostsShown(*setting, shown);
    }
    auto engine = startLevelOne(dataDir);
    SceneObject* ghost = engine->find("Ghost");
    ASSERT_EQ(ghost != nullptr, shown);
    if (!ghost) continue;
    // Looks only: meshes in the ghost's material, nothing that collides.
    const auto meshes = ghost->getComponentsInChildren<MeshRenderer>();
    ASSERT_FALSE(meshes.empty());
    for (const MeshRenderer* m : meshes) EXPECT_EQ(m->material, "ghost");
    EXPECT_TRUE(ghost->getComponentsInChildren<Collider>(true).empty());
    // Three seconds in, it stands where the best run's truck was then.
    runSeconds(*engine, 3.0);
    const std::size_t sample = static_cast<std::size_t>(3.0 / 0.1) - 1;
    EXPECT_LT(glm::length(ghost->position() - best.track[sample].position), 0.5f);
    EXPECT_GT(glm::length(best.track[sample].position - best.track[0].position), 1.0f);  // it did move
  }
}

TEST_F(LevelRunsTest, TheLevelEndShowsThePlayersTimeBesideTheBestOrANewBest) {
  ASSERT_TRUE(play(1).passed);  // a best of some 30 s
  struct Case {
    bool keeping;
    double seconds;
    bool won;
    std::string line;  // the level end's time line
  };
  const Case cases[] = {
      {true, 2.0, false, "TIME 0:02.0   BEST 0:"},  // a loss, however quick, is no best
      {true, 1.5, true, "TIME 0:01.5   NEW BEST"},
      {true, 3.0, true, "TIME 0:03.0   BEST 0:01.5"},  // slower than the new best
      {false, 1.0, true, "TIME 0:01.0"},              // no runs kept: no best to show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LevelRuns::setKeeping(c.keeping, "test");
    auto engine = startLevelOne(dataDir);
    runSeconds(*engine, c.seconds, 0.02);
    MConstants::isPlayerWin = c.won;
    HudMenuManager::instance->GameOver();
    SceneObject& time = objectAt(*engine, "LevelEnd/Time");
    EXPECT_TRUE(time.shown());
    const std::string line = time.getComponent<Text>()->text;
    EXPECT_EQ(line.substr(0, c.line.size()), c.line);
    if (c.line.find("BEST") == std::string::npos) {
      EXPECT_EQ(line, c.line);
    }
    MConstants::ResetToStartValues();
  }
}

TEST_F(LevelRunsTest, AFolderThatCannotTakeTheRunsIsAWarning) {
  std::ofstream(dataDir / "replays") << "a file where the folder should be";
  auto engine = startLevelOne(dataDir);
  runSeconds(*engine, 1.0);
  MConstants::isPlayerWin = true;
  HudMenuManager::instance->GameOver();
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "the run was not kept: cannot write the replay"));
  EXPECT_TRUE(engine->find("LevelEnd")->shown());  // the level end goes on as ever
  std::ifstream in(dataDir / "replays");
  std::string first;
  in >> first;
  EXPECT_EQ(first, "a");
}

// A full disk, from the device that always is one: the file a replay is written
// into before it is renamed into place leads to /dev/full.
TEST_F(LevelRunsTest, AFullDiskCostsOneWarningAndLeavesTheFilesAndTheProfileAsTheyWere) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  auto fill = [](const std::filesystem::path& replay) {
    std::filesystem::create_symlink("/dev/full", replay.string() + ".part");
  };
  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto warnings = [this](const std::string& text) {
    std::size_t n = 0;
    for (const std::string& line : warningLines) n += line.find(text) != std::string::npos;
    return n;
  };
  ASSERT_TRUE(play(1).passed);  // a last and a best run kept
  const std::string keptLast = bytes(file(1, false));
  const std::string keptBest = bytes(file(1, true));
  // The same run again with no runs kept, on a copy of the profile as it is now.
  std::filesystem::path plainDir = freshDataDir();
  std::filesystem::copy_file(dataDir / "GameState.Gd", plainDir / "GameState.Gd");

  // The disk is full for both files: nothing is kept, the older runs stay whole.
  fill(file(1, false));
  fill(file(1, true));
  const ProofResult full = play(1);
  EXPECT_TRUE(full.passed) << full.result;  // the level ends as ever
  EXPECT_EQ(warnings("the run was not kept: cannot write the replay '" + file(1, false).string() + "'"), 1u);
  EXPECT_EQ(warnings("No space left on device"), 1u);
  EXPECT_EQ(bytes(file(1, false)), keptLast);
  EXPECT_EQ(bytes(file(1, true)), keptBest);
  EXPECT_FALSE(std::filesystem::exists(file(1, false).string() + ".part", ignored));
  // The profile is what the same level saves without any runs kept.
  LevelRuns::setKeeping(false);
  std::swap(dataDir, plainDir);
  ASSERT_TRUE(play(1).passed);
  std::swap(dataDir, plainDir);
  EXPECT_EQ(bytes(dataDir / "GameState.Gd"), bytes(plainDir / "GameState.Gd"));

  // Full only by the time the best run is written: the last one is kept.
  LevelRuns::setKeeping(true, "test");
  dataDir = freshDataDir();
  std::filesystem::create_directories(dataDir / "replays");
  fill(file(1, true));
  ASSERT_TRUE(play(1).passed);
  EXPECT_EQ(warnings("the run was kept as the level's last, not as its best: cannot write the replay '" +
                     file(1, true).string() + "'"),
            1u);
  EXPECT_EQ(readReplayFile(file(1, false)).outcome, "won");
  EXPECT_FALSE(std::filesystem::exists(file(1, true), ignored));
  EXPECT_FALSE(std::filesystem::exists(file(1, true).string() + ".part", ignored));
}

TEST(LevelRunsPrune, TheOldestGoFirst) {
  const std::filesystem::path dir = freshDataDir();
  const auto now = std::filesystem::file_time_type::clock::now();
  for (int i = 0; i < 5; ++i) {
    const std::filesystem::path p = dir / ("run-" + std::to_string(i) + ".qmr");
    std::ofstream(p) << i;
    std::filesystem::last_write_time(p, now - std::chrono::hours(10 - i));
  }
  std::ofstream(dir / "ghosts") << "on";  // not a replay: never counted or removed
  LevelRuns::prune(dir, 3);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(std::filesystem::exists(dir / ("run-" + std::to_string(i) + ".qmr")), i >= 2) << i;
  EXPECT_TRUE(std::filesystem::exists(dir / "ghosts"));
}

}  // namespace
}  // namespace qm::test
