/*
 * Gives the tests a common way to start an engine, load a scene from JSON and step time. Types are
 * registered once, before the first test runs, since engines and scenes look them up by name.
 * Engines read the shared test content but write to a data directory of their own, unless a test
 * passes one in to imitate a restart. Static fields outlive an engine, so tests reset them
 * separately.
 */
#include "tests/support/fixture.h"

#include "game_types.h"
#include "platform/core/registry.h"
#include "platform/platform_types.h"
#include "tests/support/test_components.h"

#include <atomic>
#include <unistd.h>

namespace qm::test {

namespace {
class RegisterTypes : public ::testing::Environment {
 public:
  void SetUp() override {
    registerPlatformTypes();
    registerGameTypes();
    registerTestTypes();
  }
};
// Google Test takes ownership of the environment and deletes it. The pointer exists only so that
// the registration runs during static initialization.
[[maybe_unused]] ::testing::Environment* const kRegister = ::testing::AddGlobalTestEnvironment(new RegisterTypes);
}  // namespace

// Yields a path such as quillmoor-test-PID/Suite.Name-0 in the temporary directory. The process id
// separates parallel runs and the counter separates calls within one test. Slashes, as in
// parameterized test names, would add directory levels.
std::filesystem::path freshDataDir() {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  auto dir = std::filesystem::temp_directory_path() / ("quillmoor-test-" + std::to_string(getpid())) /
             (name + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::unique_ptr<Engine> makeEngine(std::uint64_t seed) {
  EngineConfig cfg;
  cfg.contentDir = testDataDir();
  cfg.dataDir = freshDataDir();
  cfg.seed = seed;
  return std::make_unique<Engine>(cfg);
}

std::unique_ptr<Engine> makeEngineOn(const std::filesystem::path& dataDir) {
  EngineConfig cfg;
  cfg.contentDir = testDataDir();
  cfg.dataDir = dataDir;
  return std::make_unique<Engine>(cfg);
}

void loadScene(Engine& engine, const std::string& json, const std::string& name) {
  const std::string error = engine.loadSceneFromValue(name, Value::parseJson(json));
  // A failed ASSERT leaves just this helper; the calling test carries on.
  ASSERT_EQ(error, "");
}

void runFrames(Engine& engine, int count, double dt) {
  for (int i = 0; i < count; ++i) engine.frame(dt);
}

void runSeconds(Engine& engine, double seconds, double dt) {
  // The small slack keeps rounding in the summed time from costing an extra frame. The guard ends
  // the loop if game time stands still.
  const double end = engine.time() + seconds - 1e-9;
  int guard = 0;
  while (engine.time() < end && guard++ < 10'000'000) engine.frame(dt);
}

// The condition is tested before each frame, so one that already holds runs none. It is called
// once more for the result and must bear repeated calls.
Until runUntil(Engine& engine, double limit, const std::function<bool()>& done, double dt) {
  const double start = engine.time();
  int guard = 0;
  while (engine.time() - start < limit && !done() && guard++ < 10'000'000) engine.frame(dt);
  return Until{done(), engine.time() - start};
}

void resetStatics() { Registry::global().resetStatics(); }

SceneObject& objectAt(Engine& engine, const std::string& path) {
  SceneObject* o = engine.find(path);
  if (!o) throw std::runtime_error("no object at " + path);
  return *o;
}

}  // namespace qm::test
