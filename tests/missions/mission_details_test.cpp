// Small mission pieces that need no driving: the bin's dust and throw sound, and
// the level-building aid that places checkpoint copies.

#include "level/LevelsManager.h"
#include "missions/CheckPoint.h"
#include "missions/CreateCheckPoint.h"
#include "missions/GarbageParticles.h"
#include "platform/core/math.h"
#include "session/MConstants.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TEST(GarbageParticles, DustAndTheThrowSoundComeAndGoTogether) {
  resetStatics();
  auto engine = makeEngine();
  // Dust and Throw start hidden and Puff starts shown, so each later change is visible. The sound
  // belongs to LevelsManager and not to the bin, so the scene needs both components.
  loadScene(*engine, R"({"objects": [
    {"name": "Session", "components": [{"type": "LevelsManager", "throwSound": "Throw"}]},
    {"name": "Throw", "shown": false},
    {"name": "Bin", "components": [{"type": "GarbageParticles", "binParticles": "Bin/Dust", "tempParticles": "Bin/Puff"}],
     "children": [{"name": "Dust", "shown": false}, {"name": "Puff"}]}
  ]})");
  auto& particles = *objectAt(*engine, "Bin").getComponent<GarbageParticles>();
  particles.activeParticles();
  EXPECT_TRUE(objectAt(*engine, "Bin/Dust").shown());
  EXPECT_TRUE(objectAt(*engine, "Throw").shown());
  EXPECT_TRUE(objectAt(*engine, "Bin/Puff").shown());  // only ever hidden
  // Puff is still shown at this point, which makes its hiding below the work of this call.
  particles.deactiveParticles();
  EXPECT_FALSE(objectAt(*engine, "Bin/Dust").shown());
  EXPECT_FALSE(objectAt(*engine, "Throw").shown());
  EXPECT_FALSE(objectAt(*engine, "Bin/Puff").shown());
}

TEST(CreateCheckPoint, PlacesACopyOfTheCloneAtTheMarkerUnderTheParent) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Builder", "components": [{"type": "CreateCheckPoint", "parent": "Route", "clone": "Prototype",
      "transformPos": "Marker"}]},
    {"name": "Route", "position": [5, 0, 0]},
    {"name": "Prototype", "children": [{"name": "Ring"}]},
    {"name": "Marker", "position": [20, 1, 30]}
  ]})");
  auto& builder = *objectAt(*engine, "Builder").getComponent<CreateCheckPoint>();
  // Called twice to show that each call adds a new copy and does not move the first one.
  builder.createObject();
  builder.createObject();
  SceneObject& route = objectAt(*engine, "Route");
  // Fatal, because the loop below reads both children by index.
  ASSERT_EQ(route.childCount(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Positions are compared in world space. Route stands at x = 5, so a marker position used as a
    // local offset would put the copy at x = 25 and not 20.
    EXPECT_NEAR(glm::distance(route.child(i).position(), Vec3(20, 1, 30)), 0.0f, 1e-4f);
    EXPECT_NE(route.child(i).findChild("Ring"), nullptr);
  }
  EXPECT_EQ(objectAt(*engine, "Prototype").parent(), nullptr);  // the original stays where it was
}

}  // namespace
}  // namespace qm::test
