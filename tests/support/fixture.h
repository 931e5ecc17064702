#pragma once
// Shared test helpers: an engine on the test data, scenes written inline.

#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace qm::test {

inline std::filesystem::path testDataDir() { return QM_TEST_DATA_DIR; }
inline std::filesystem::path contentDir() { return QM_DEFAULT_CONTENT_DIR; }

// A fresh, empty directory for one test's persistent data.
std::filesystem::path freshDataDir();

// An engine on tests/data with a fixed seed and a silent log.
std::unique_ptr<Engine> makeEngine(std::uint64_t seed = 1);

// An engine on tests/data whose persistent data lives in `dataDir` (to restart
// the game on the same saved files).
std::unique_ptr<Engine> makeEngineOn(const std::filesystem::path& dataDir);

// Loads a scene written as JSON text; fails the test on a load error.
void loadScene(Engine& engine, const std::string& json, const std::string& name = "Inline");

// Not a number, for the cases that a bad value is refused.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A frame of this many seconds runs exactly one physics step.
constexpr double kPhysicsStep = 0.02;

// Runs `count` frames of `dt` real seconds.
void runFrames(Engine& engine, int count, double dt = 1.0 / 60.0);
// Runs frames of `dt` until the game clock has advanced by `seconds`.
void runSeconds(Engine& engine, double seconds, double dt = 1.0 / 60.0);

// What runUntil ran: whether the condition came to hold, and the game seconds it
// took (the limit when it did not). True when it holds, so that a test can write
// EXPECT_TRUE(runUntil(...)).
struct Until {
  bool reached = false;
  double seconds = 0;
  explicit operator bool() const { return reached; }
};
// Runs frames of `dt` until `done` holds (asked before each frame) or the game clock
// has advanced by `limit` seconds.
Until runUntil(Engine& engine, double limit, const std::function<bool()>& done, double dt = 1.0 / 60.0);

// Puts every static field of the engine and the game back to the value a new
// process starts with (Registry::resetStatics).
void resetStatics();

// The object at `path`; fails the test when absent.
SceneObject& objectAt(Engine& engine, const std::string& path);

}  // namespace qm::test
