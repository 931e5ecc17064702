// The layers of the code, checked on the source tree: the engine never includes
// the game, the game never includes the executable's commands (app/, tools/),
// outside libraries stay inside the engine files that wrap them, and the physics
// world's internal header stays inside the physics folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Takes the parent of the content directory and appends src, so the two folders must be siblings:
// /repo/data gives /repo/src. A trailing slash in the macro would break this, because
// parent_path() of /repo/data/ is /repo/data.
fs::path sourceDir() { return fs::path(QM_DEFAULT_CONTENT_DIR).parent_path() / "src"; }

struct Include {
  std::string file;  // relative to src/
  int line;
  std::string target;
  bool angled;
};

// Reads the files line by line as plain text, without preprocessing, so an include inside an
// inactive #if branch is collected too. Passing an empty folder scans the whole of src/.
std::vector<Include> includesUnder(const std::string& folder) {
  // Group 1 is the opening delimiter and group 2 the path. The anchor at the line start leaves out
  // includes behind a // comment.
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
  std::vector<Include> out;
  const fs::path root = sourceDir();
  // The iterator throws when the folder does not exist, so callers must test for optional folders
  // first.
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
      std::smatch m;
      // The path is stored relative to src/ with forward slashes on every platform, because the
      // rules compare it with literal prefixes.
      if (std::regex_search(text, m, include))
        out.push_back({fs::relative(entry.path(), root).generic_string(), n, m[2], m[1] == "<"});
    }
  }
  return out;
}

// rfind with start position 0 can match only at the beginning of the string, so this is a prefix
// test without a search through the rest.
bool startsWithAny(const std::string& s, const std::vector<std::string>& prefixes) {
  for (const auto& p : prefixes) {
    if (s.rfind(p, 0) == 0) return true;
  }
  return false;
}

// The trailing slash keeps a prefix from matching a longer name: "level/" accepts level/road.h but
// not levels.h.
const std::vector<std::string> kGameFolders = {"session/",  "level/",        "missions/",
                                               "frontend/", "settings/",     "monetisation/"};
const std::vector<std::string> kCommandFolders = {"app/", "tools/"};
const std::vector<std::string> kBullet = {"btBullet", "BulletCollision/", "BulletDynamics/", "LinearMath/"};

struct Rule {
  const char* what;
  std::string folder;                             // scanned, under src/
  std::function<bool(const Include&)> forbidden;  // an include this rule refuses
};

TEST(Layering, EveryIncludeKeepsToItsLayer) {
  const std::vector<Rule> rules = {
      {"the engine includes a game header", "platform",
       [](const Include& i) { return !i.angled && startsWithAny(i.target, kGameFolders); }},
      {"the engine includes a command's header", "platform",
       [](const Include& i) { return !i.angled && startsWithAny(i.target, kCommandFolders); }},
      {"Bullet outside the physics world's own files", "platform",
       [](const Include& i) {
         // The wrapping files are the .cpp files whose path begins with platform/physics/physics_
         // and one named header. A new header such as physics_shape.h would be refused Bullet
         // includes until it is added here.
         const bool own = i.file.rfind("platform/physics/physics_", 0) == 0 &&
                          (i.file.ends_with(".cpp") || i.file == "platform/physics/physics_world_impl.h");
         return i.angled && startsWithAny(i.target, kBullet) && !own;
       }},
      {"the physics world's internal header outside the physics folder", "",
       [](const Include& i) {
         return i.target == "platform/physics/physics_world_impl.h" && i.file.rfind("platform/physics/", 0) != 0;
       }},
  };
  for (const Rule& rule : rules) {
    const auto found = includesUnder(rule.folder);
    // An empty list would let the loop below pass without checking anything, so a wrong source
    // path has to fail here.
    ASSERT_FALSE(found.empty()) << "no sources found under " << (sourceDir() / rule.folder);
    for (const Include& i : found) {
      EXPECT_FALSE(rule.forbidden(i)) << rule.what << ": src/" << i.file << ":" << i.line << " includes " << i.target;
    }
  }
  // The game reaches outside libraries only through the engine, and never includes
  // the commands that run it.
  for (const char* folder : {"session", "level", "missions", "frontend", "settings", "monetisation"}) {
    // A missing game folder is skipped, since scanning it would throw.
    if (!fs::exists(sourceDir() / folder)) continue;
    for (const Include& i : includesUnder(folder)) {
      EXPECT_FALSE(!i.angled && startsWithAny(i.target, kCommandFolders))
          << "the game includes a command's header: src/" << i.file << ":" << i.line << " includes " << i.target;
      // "SDL" has no slash so that it covers both SDL.h and SDL2/SDL.h.
      EXPECT_FALSE(i.angled && (startsWithAny(i.target, kBullet) || i.target.rfind("SDL", 0) == 0 ||
                                i.target.rfind("nlohmann/", 0) == 0 || i.target.rfind("GL/", 0) == 0))
          << "the game includes an outside library: src/" << i.file << ":" << i.line << " includes " << i.target;
    }
  }
}

}  // namespace
}  // namespace qm::test
