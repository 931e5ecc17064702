#pragma once
// A base for tests of a gameplay scene: it starts a scene in a mode and level the
// way the menu would leave the session (with or without a profile owner, with or
// without extra objects kept across the load), runs its first frame, and on tear
// down drops the engine and puts every static back to its start value.

#include "platform/core/engine.h"
#include "session/MConstants.h"
#include "session/PlayerDataSerializeable.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qm {
class VehicleController;
}

namespace qm::test {

class GameplayScene : public ::testing::Test {
 protected:
  using Mode = MConstants::GAME_MODES;

  struct Setup {
    Mode mode = Mode::LEVEL;
    int level = 1;
    std::uint64_t seed = 1;
    // With a profile owner (from the template "TestProfileOwner"), adjusted and
    // saved before the scene loads; without one when empty.
    std::function<void(PlayerDataSerializeable&)> profile;
    // Runs on the new engine before the scene loads (session statics, objects
    // kept across the load such as an ad manager).
    std::function<void(Engine&)> beforeLoad;
  };

  // Resets the session statics, sets the mode and level, makes an engine on the
  // test data, loads `scene` and runs its first frame. Fails the test when the
  // scene does not load.
  void startScene(const std::string& scene, const Setup& setup);
  void startScene(const std::string& scene, Mode mode, int level = 1) {
    Setup s;
    s.mode = mode;
    s.level = level;
    startScene(scene, s);
  }

  void TearDown() override;

  // The player's truck as the spawner placed it; fails when there is none.
  SceneObject& spawnedTruck();
  VehicleController& vehicleOf(SceneObject& truck);
  // The text of the Text on an object, and whether it is shown in the hierarchy.
  std::string text(const std::string& path);
  bool shown(const std::string& path);
  PlayerDataSerializeable& profile();

  std::unique_ptr<Engine> engine;
};

}  // namespace qm::test
