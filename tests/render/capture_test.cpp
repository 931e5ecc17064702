// The console's screenshot command hands the file and size to the engine's capture,
// and the game's --screenshot says whether the file was written.

#include "platform/automation/console.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace qm::test {
namespace {

using ::testing::HasSubstr;

TEST(ConsoleScreenshot, AsksTheRendererOrSaysNothingIsWritten) {
  auto engine = makeEngine();
  std::ostringstream out, err;
  Console headless(*engine, out, "t.qms");
  headless.setErrorStream(err);
  std::istringstream one("screenshot shots/a.png\n");
  EXPECT_EQ(headless.run(one), 0);
  EXPECT_THAT(out.str(), HasSubstr("no renderer, nothing written: shots/a.png"));

  std::vector<std::pair<std::string, int>> asked;
  engine->setScreenCaptureHandler([&](const std::filesystem::path& file, int superSize) {
    asked.emplace_back(file.string(), superSize);
    return true;
  });
  std::ostringstream out2;
  Console console(*engine, out2, "t.qms");
  console.setErrorStream(err);
  std::istringstream two("screenshot \"shots/big one.png\" 4\n");
  EXPECT_EQ(console.run(two), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::make_pair(std::string("shots/big one.png"), 4));
  std::istringstream bad("screenshot x.png 9\n");
  EXPECT_NE(console.run(bad), 0);
  EXPECT_EQ(asked.size(), 1u);
}

// The exit status follows the write, not the existence of a file of that name: an
// old file that could not be replaced is a failure (a file size limit makes the
// write fail even for a privileged user).
TEST(GameScreenshot, ExitsNonZeroWhenTheFileIsNotWrittenEvenIfAnOldOneIsThere) {
  struct Case {
    const char* name;
    const char* limit;  // shell commands run before the game
    int status;
  };
  const Case cases[] = {
      {"written over the old file", ":", 0},
      {"the write fails", "ulimit -f 0; trap '' XFSZ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir = freshDataDir();
    const std::filesystem::path shot = dir / "shot.png";
    std::ofstream(shot) << "old";
    // Only the game runs under the limit; its output goes through a pipe. In the
    // sanitizer build the leak check stays off for it: the GL driver, unloaded at
    // exit, leaves a few bytes behind that no suppression can name.
    const ProcessResult r =
        runProcess({"bash", "-c",
                    std::string("set -o pipefail; export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"; (") + c.limit +
                        "; exec \"$0\" \"$@\") 2>&1 | cat",
                    QM_GAME_EXE, "--data-dir", (dir / "data").string(), "--screenshot", shot.string()},
                   dir / "log.txt");
    EXPECT_EQ(r.status, c.status) << r.output;
    std::ifstream in(shot, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (c.status == 0) {
      EXPECT_EQ(bytes.substr(1, 3), "PNG");
    } else {
      EXPECT_THAT(r.output, HasSubstr("could not be written"));
      EXPECT_THAT(r.output, HasSubstr("was not written"));
    }
  }
}

TEST(GameScreenshot, AReplaysFrameGivesTheSamePictureEachTime) {
  const std::filesystem::path dir = freshDataDir();
  const std::string replay = (dir / "run.qmr").string();
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"bash", "-c",
                               "export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"; exec \"$0\" \"$@\" 2>&1",
                               QM_GAME_EXE});
    return runProcess(args, dir / "log.txt");
  };
  ProcessResult r = run({"--headless", "--seconds", "2", "--data-dir", (dir / "data").string(), "--record", replay});
  ASSERT_EQ(r.status, 0) << r.output;
  std::string pictures[2];
  for (int i = 0; i < 2; ++i) {
    const std::filesystem::path shot = dir / ("shot" + std::to_string(i) + ".png");
    r = run({"--replay", replay, "--frames", "60", "--screenshot", shot.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(shot, std::ios::binary);
    pictures[i].assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(pictures[0].size(), 4u);
  EXPECT_EQ(pictures[0].substr(1, 3), "PNG");
  EXPECT_TRUE(pictures[0] == pictures[1]) << "the same replay, the same frame";
  // A screenshot needs the renderer.
  r = run({"--replay", replay, "--headless", "--screenshot", (dir / "no.png").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.output, HasSubstr("--screenshot needs the renderer"));
}

}  // namespace
}  // namespace qm::test
