// The analytics sender and the service's event file.

#include "monetisation/AnalyticsScript.h"
#include "platform/analytics/analytics.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace qm::test {
namespace {

using ::testing::HasSubstr;

// Reads the file afresh on each call, giving one parsed value per line. A file that cannot be
// opened gives an empty vector, because the first getline fails, so callers check the size before
// they index.
std::vector<Value> eventLines(const std::filesystem::path& file) {
  std::vector<Value> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(Value::parseJson(line));
  return out;
}

TEST(Analytics, EachEventIsOneJsonLineWithItsParametersTimeAndSession) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Analytics", "components": [{"type": "AnalyticsScript"}]}]})");
  ASSERT_NE(AnalyticsScript::instance, nullptr);
  AnalyticsScript::Send("level_complete", {{"level_index", "3"}});
  AnalyticsScript::Send("GameOverExit");
  const auto lines = eventLines(engine->dataDirectory() / "analytics.jsonl");
  // Must stop the test on a mismatch: the checks below index lines[0] and lines[1].
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].find("event")->asString(), "level_complete");
  EXPECT_EQ(lines[0].find("params")->find("level_index")->asString(), "3");
  // An event sent without parameters still carries a "params" object, which is empty rather than
  // absent.
  EXPECT_TRUE(lines[1].find("params")->asObject().empty());
  EXPECT_THAT(lines[0].find("time")->asString(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T.*Z"));
  EXPECT_EQ(lines[0].find("session")->asString(), lines[1].find("session")->asString());
  EXPECT_EQ(lines[0].find("session")->asString().size(), 32u);
}

TEST(Analytics, TheSenderSurvivesSceneLoadsAndWithoutOneEventsAreDropped) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Analytics", "components": [{"type": "AnalyticsScript"}]}]})");
  runFrames(*engine, 1);  // it keeps itself when it starts
  ASSERT_EQ(engine->loadSceneNow("TestMenu"), "");
  ASSERT_NE(AnalyticsScript::instance, nullptr);
  // Ends the kept sender along with its engine. The static pointer has to become null here, or the
  // Send below would use a dead object.
  engine.reset();
  EXPECT_EQ(AnalyticsScript::instance, nullptr);
  AnalyticsScript::Send("PauseResume");  // no sender: nothing happens
}

TEST(Analytics, AFailedWriteIsLoggedAndTheGameGoesOn) {
  auto engine = makeEngine();
  // The data directory is a plain file, so the event file cannot be opened.
  const auto blocker = engine->dataDirectory();
  // The directory has to go first, since a file cannot be created under a name that a directory
  // holds.
  std::filesystem::remove_all(blocker);
  std::ofstream(blocker) << "not a directory";
  auto& service = engine->system<AnalyticsService>();
  EXPECT_EQ(service.customEvent("level_fail", {{"level_index", "2"}}), AnalyticsService::Result::NotWritten);
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "analytics: event 'level_fail' was not written"));
  // The event is counted in memory even though its line never reached the disk.
  EXPECT_EQ(service.sent().size(), 1u);
}

}  // namespace
}  // namespace qm::test
