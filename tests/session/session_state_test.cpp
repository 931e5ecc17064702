// The game's class-wide state: one reset puts every static field back to the value
// a new process starts with, and no static field of the game is left out of it.

#include "platform/automation/console.h"
#include "platform/core/registry.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The static classes that keep state of their own (those with a reset).
std::vector<const StaticInfo*> resettableStatics() {
  std::vector<const StaticInfo*> out;
  for (const std::string& name : Registry::global().staticNames()) {
    const StaticInfo* info = Registry::global().findStatic(name);
    if (info->reset) out.push_back(info);
  }
  return out;
}

// "Class.field" of every field of those classes.
std::vector<std::string> everyField() {
  std::vector<std::string> out;
  for (const StaticInfo* info : resettableStatics()) {
    for (const StaticField& f : info->fields) out.push_back(info->name + "." + f.name);
  }
  return out;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A value other than `v` of the field's kind.
Value otherValue(const StaticField& f, const Value& v) {
  if (f.enumType) {
    for (const auto& [name, number] : enumInfo(*f.enumType).values) {
      if (Value(name) != v) return Value(name);
    }
  }
  if (v.isBool()) return Value(!v.asBool());
  if (v.isInt()) return Value(v.asInt() + 7);
  if (v.isNumber()) return Value(v.asDouble() + 0.5);
  if (v.isString()) return Value(v.asString() + "-changed");
  ADD_FAILURE() << f.name << ": no other value for a " << v.kindName();
  return v;
}

TEST(SessionState, TheResetGivesEveryStaticFieldTheValueOfANewProcess) {
  auto engine = makeEngine();
  const std::vector<std::string> fields = everyField();
  std::string script;
  for (const std::string& f : fields) script += "get " + f + "\n";
  ASSERT_NE(script.find("get MConstants.CurrentGameMode\n"), std::string::npos) << script;
  ASSERT_NE(script.find("get OutOfCashMenu.isCarBuy\n"), std::string::npos) << script;

  const fs::path dir = freshDataDir();
  {
    std::ofstream(dir / "fields.qms") << script;
  }
  const ProcessResult fresh = runProcess({QM_GAME_EXE, "--script", (dir / "fields.qms").string(), "--data-dir",
                                          (dir / "data").string(), "--content-dir", testDataDir().string()},
                                         dir / "fresh.log");
  ASSERT_EQ(fresh.status, 0) << fresh.output;

  // Every field changed, then the one reset.
  NoReferenceContext ctx;
  for (const StaticInfo* info : resettableStatics()) {
    for (const StaticField& f : info->fields) {
      const Value before = f.save();
      f.load(otherValue(f, before), ctx);
      EXPECT_NE(f.save(), before) << info->name << "." << f.name << " did not change";
    }
  }
  Registry::global().resetStatics();

  std::ostringstream out;
  Console console(*engine, out);
  std::istringstream in(script);
  ASSERT_EQ(console.run(in), 0) << out.str();
  const std::vector<std::string> expected = linesOf(fresh.output), got = linesOf(out.str());
  ASSERT_EQ(expected.size(), fields.size()) << fresh.output;
  ASSERT_EQ(got.size(), fields.size()) << out.str();
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(got[i], expected[i]) << fields[i] << " after the reset";
}

// `static inline` data members of the game's headers that are neither constant nor a
// singleton's reference: each must be a field of the static class named after its
// header, and that class must have a reset.
TEST(SessionState, EveryStaticFieldOfTheGameIsCoveredByTheReset) {
  auto engine = makeEngine();  // registers the types
  static const std::regex member(R"(^\s*static\s+inline\s+([^=;{(]+?)\s+([A-Za-z_]\w*)\s*(=|\{|;))");
  const fs::path src = fs::path(QM_DEFAULT_CONTENT_DIR).parent_path() / "src";
  int found = 0;
  for (const char* folder : {"session", "level", "missions", "frontend", "settings", "monetisation"}) {
    for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
      if (entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (line.find("#define") != std::string::npos || !std::regex_search(line, m, member)) continue;
        const std::string type = m[1];
        if (type.find("Ref<") != std::string::npos || type.find("const") != std::string::npos) continue;
        ++found;
        const std::string owner = entry.path().stem().string();
        const std::string where = fs::relative(entry.path(), src).string() + ":" + std::to_string(n);
        const StaticInfo* info = Registry::global().findStatic(owner);
        ASSERT_NE(info, nullptr) << where << ": " << owner << " is no static class";
        EXPECT_NE(info->field(m[2].str()), nullptr) << where << ": " << owner << "." << m[2] << " is not registered";
        EXPECT_NE(info->reset, nullptr) << where << ": " << owner << " has no reset";
      }
    }
  }
  EXPECT_GT(found, 0) << "no static field found under " << src;
}

}  // namespace
}  // namespace qm::test
