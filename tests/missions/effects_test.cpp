// The small scene effects.

#include "missions/LayerCullingScript.h"
#include "missions/Rotator.h"
#include "missions/SelfDecativator.h"
#include "missions/SnowController.h"
#include "platform/core/math.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Turns an angle from 0 to 360 into a signed one, so that 330 reads as -30 and a swing to the left
// can be compared with a minimum.
float signedDegrees(float d) { return d > 180 ? d - 360 : d; }

TEST(Effects, RotatorSwingsBetweenMinusAndPlusItsAngle) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Sign", "components": [{"type": "Rotator", "_Angle": 30, "_Period": 1}]}]})");
  float lowest = 0, highest = 0;
  // Seven seconds of frames, keeping the extremes, so the test does not depend on when the swing
  // peaks.
  for (int i = 0; i < 60 * 7; ++i) {
    engine->frame(1.0 / 60.0);
    const float z = signedDegrees(objectAt(*engine, "Sign").localEulerAngles().z);
    lowest = std::min(lowest, z);
    highest = std::max(highest, z);
  }
  EXPECT_NEAR(lowest, -30.0f, 0.1f);
  EXPECT_NEAR(highest, 30.0f, 0.1f);
}

TEST(Effects, SelfDecativatorRestartsItsCountdownWhenShownAgain) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Banner", "components": [{"type": "SelfDecativator", "deactiveTime": 2}]}]})");
  SceneObject& banner = objectAt(*engine, "Banner");
  runSeconds(*engine, 1.5);
  // Hidden and shown with no frame between, 1.5 s into the countdown. Had the old one gone on, the
  // banner would be gone at 2.5 s, before the first check below.
  banner.setShown(false);
  banner.setShown(true);  // a new countdown of 2 s from here
  runSeconds(*engine, 1.0);
  EXPECT_TRUE(banner.shown());
  // 2.05 s after the second showing, just past the new countdown.
  runSeconds(*engine, 1.05);
  EXPECT_FALSE(banner.shown());
}

TEST(Effects, LayerCullingSetsTheTwoDrawDistances) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}, {"type": "LayerCullingScript"}]}]})");
  engine->frame(1.0 / 60.0);
  const auto d = objectAt(*engine, "Cam").getComponent<Camera>()->layerCullDistances();
  // Goes through all 32 layers, so a distance set on any layer but 9 and 14 fails as well.
  for (int layer = 0; layer < 32; ++layer) {
    const float expected = layer == 9 ? 100.0f : layer == 14 ? 150.0f : 0.0f;
    EXPECT_EQ(d[static_cast<std::size_t>(layer)], expected) << "layer " << layer;
  }
}

TEST(Effects, WeatherFollowsTheCameraAboveAndBehindWithItsHeading) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Cam", "position": [10, 2, 5], "rotation": [20, 90, 0], "components": [{"type": "Camera"}]},
    {"name": "Rain", "components": [{"type": "SnowController", "Camera": "Cam", "RainFallParticleSystem": "Rain"}]}
  ]})");
  engine->frame(1.0 / 60.0);  // placed with last frame's (identity) orientation, then turned
  SceneObject& rain = objectAt(*engine, "Rain");
  // From the camera at (10, 2, 5): 25 up gives 27, and 7 back along Z gives -2.
  EXPECT_NEAR(glm::distance(rain.position(), Vec3(10, 27, -2)), 0.0f, 1e-4f);
  EXPECT_NEAR(rain.eulerAngles().y, 90.0f, 1e-3f);
  // The camera is pitched by 20 degrees, but only its heading is taken over, so the rain stays
  // level.
  EXPECT_NEAR(signedDegrees(rain.eulerAngles().x), 0.0f, 1e-3f);
  engine->frame(1.0 / 60.0);  // now its forward is +X: 7 units behind the camera along X
  EXPECT_NEAR(glm::distance(rain.position(), Vec3(3, 27, 5)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace qm::test
