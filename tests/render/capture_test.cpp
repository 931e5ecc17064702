// The console's screenshot command hands the file and size to the engine's capture.

#include "platform/automation/console.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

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

}  // namespace
}  // namespace qm::test
