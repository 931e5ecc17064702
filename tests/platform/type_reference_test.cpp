// The type reference: what `quillmoor --list-types` and the console's `types`
// command print, and docs/components.md, which is generated from it.

#include "platform/automation/console.h"
#include "platform/core/component.h"
#include "platform/core/type_reference.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qm::test {
namespace {

using ::testing::HasSubstr;

class ReferenceLamp : public Component {
  QM_COMPONENT(ReferenceLamp, Component)

  float brightness = 0.75f;
  std::string label = "porch";
  void dim() {}
  bool blink(std::int32_t times, const std::string& pattern) { return times > 0 && !pattern.empty(); }
};

class ReferenceStreetLamp : public ReferenceLamp {
  QM_COMPONENT(ReferenceStreetLamp, ReferenceLamp)

  Ref<SceneObject> pole;
};

void ReferenceLamp::reflect(TypeBuilder<ReferenceLamp>& t) {
  t.field("brightness", &ReferenceLamp::brightness)
      .field("label", &ReferenceLamp::label)
      .op("dim", &ReferenceLamp::dim)
      .op("blink", &ReferenceLamp::blink);
}

void ReferenceStreetLamp::reflect(TypeBuilder<ReferenceStreetLamp>& t) { t.field("pole", &ReferenceStreetLamp::pole); }

TEST(TypeReference, NamesFieldTypesDefaultsOperationsAndWhereBaseMembersComeFrom) {
  Registry::global().add<ReferenceStreetLamp>();
  EXPECT_EQ(describeType(Registry::global(), "ReferenceStreetLamp"),
            "ReferenceStreetLamp (component, base ReferenceLamp)\n"
            "  fields (default):\n"
            "    brightness: float = 0.75  [ReferenceLamp]\n"
            "    label: string = \"porch\"  [ReferenceLamp]\n"
            "    pole: object = null\n"
            "  operations:\n"
            "    dim()  [ReferenceLamp]\n"
            "    blink(int, string) -> bool  [ReferenceLamp]\n");
  EXPECT_EQ(describeType(Registry::global(), "NoSuchType"), "");
}

TEST(TypeReference, TheConsoleListsTypesAndDescribesOne) {
  Registry::global().add<ReferenceLamp>();
  auto engine = makeEngine();
  std::ostringstream out;
  Console console(*engine, out, "t.qms");
  std::istringstream script("types\ntypes ReferenceLamp\ntypes MConstants\n");
  EXPECT_EQ(console.run(script), 0) << out.str();
  EXPECT_THAT(out.str(), HasSubstr("  ReferenceLamp\n"));
  EXPECT_THAT(out.str(), HasSubstr("  MConstants (static class)\n"));
  EXPECT_THAT(out.str(), HasSubstr("    blink(int, string) -> bool\n"));
  EXPECT_THAT(out.str(), HasSubstr("MConstants (static class)\n  fields (value at start-up):\n"));

  std::ostringstream failed;
  Console again(*engine, failed, "t.qms");
  std::istringstream bad("types NoSuchType\n");
  EXPECT_EQ(again.run(bad), kConsoleScriptError);
  EXPECT_THAT(failed.str(), HasSubstr("t.qms:1: no component type or static class 'NoSuchType'"));
}

TEST(TypeReference, DocsComponentsMdIsUpToDate) {
  // The page shows the defaults of the build settings; a build with its own values
  // (a store build) lists other addresses and ids and has nothing to compare.
  if (std::string_view(QM_CHANGED_BUILD_SETTINGS) != "")
    GTEST_SKIP() << "build settings differ from their defaults: " << QM_CHANGED_BUILD_SETTINGS;
  const std::filesystem::path root = std::filesystem::path(QM_DEFAULT_CONTENT_DIR).parent_path();
  const std::filesystem::path doc = root / "docs" / "components.md";
  const std::filesystem::path exe = QM_GAME_EXE;
  std::error_code ec;
  std::filesystem::path shownExe = std::filesystem::relative(exe, root, ec);
  if (ec || shownExe.empty() || shownExe.string().rfind("..", 0) == 0) shownExe = exe;
  const std::string command = shownExe.string() + " --list-types --markdown > docs/components.md";

  const ProcessResult listed = runProcess({exe.string(), "--list-types", "--markdown"}, freshDataDir() / "list.log");
  ASSERT_EQ(listed.status, 0) << listed.output;
  std::ifstream in(doc, std::ios::binary);
  ASSERT_TRUE(in) << doc << " is missing; generate it from the repository root with: " << command;
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(written == listed.output)
      << "docs/components.md does not match the registered types; regenerate it from the repository root with: "
      << command;
}

}  // namespace
}  // namespace qm::test
