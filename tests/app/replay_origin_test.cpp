// A replay from elsewhere: another version of the game or other content is named
// beside the verdict, and a scene this content does not hold is a clear error at
// the frame that loads it, never a crash.

#include "app/command_line.h"
#include "app/replay_setup.h"
#include "platform/replay/replay.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(ReplayOrigin, AnotherVersionOrOtherContentIsNamed) {
  const std::uint64_t here = contentDigest(testDataDir());
  const std::string version = gameVersion();
  struct Case {
    const char* what;
    std::string version;
    std::uint64_t content;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"this game and content", version, here, {}},
      {"another version", "0.0.1-old", here, {"recorded by quillmoor 0.0.1-old (this is " + version + ")"}},
      {"other content", version, here ^ 1, {"recorded with other content (digest " + hexDigest(here ^ 1) + ", '" +
                                             testDataDir().string() + "' has " + hexDigest(here) + ")"}},
      {"both", "0.0.1-old", here ^ 1, {"recorded by quillmoor 0.0.1-old", " and recorded with other content"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplayFile file;
    file.gameVersion = c.version;
    file.contentDigest = c.content;
    const std::string diff = replayOriginDifference(file, testDataDir());
    if (c.said.empty()) {
      EXPECT_THAT(diff, IsEmpty());
    }
    for (const std::string& s : c.said) EXPECT_THAT(diff, HasSubstr(s));
  }
}

TEST(ReplayOrigin, ASceneThisContentLacksIsAClearErrorAtItsFrame) {
  ReplayFile file;
  {
    auto engine = makeEngine();
    ReplayStart start;
    start.gameVersion = gameVersion();
    start.contentDir = testDataDir();
    ReplayRecorder recorder(*engine, start);
    recorder.noteAction({ReplayAction::Kind::LoadScene, "", "", "TestYard", ""});
    ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
    runFrames(*engine, 30);
    file = recorder.finish("");
  }
  {
    auto engine = makeEngine();
    ASSERT_TRUE(rerunReplay(*engine, file).same);  // as recorded, it plays back
  }
  // Recorded where a scene of another name was there to load.
  for (ReplayFrame& f : file.frames) {
    for (ReplayAction& a : f.actions) {
      if (a.kind == ReplayAction::Kind::LoadScene) a.name = "NoSuchScene";
    }
  }
  auto engine = makeEngine();
  const ReplayCheck check = rerunReplay(*engine, file);
  EXPECT_FALSE(check.same);
  EXPECT_THAT(check.error, HasSubstr("frame 1: the recorded action"));
  EXPECT_THAT(check.error, HasSubstr("scene 'NoSuchScene' was not loaded"));
  EXPECT_EQ(check.partedAtStep, 1u);
}

}  // namespace
}  // namespace qm::test
