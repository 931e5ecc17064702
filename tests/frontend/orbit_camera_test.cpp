// The garage orbit camera.

#include "frontend/OrbitCameraMenu.h"
#include "platform/core/math.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::test {
namespace {

TEST(OrbitCamera, ClampAngleFoldsOnceThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  for (const Case c : {Case{400, -20, 80, 40}, Case{-370, -20, 80, -10}, Case{50, -20, 80, 50}, Case{-30, -20, 80, -20},
                       Case{90, -20, 80, 80}, Case{720, -1000, 1000, 360}}) {
    EXPECT_FLOAT_EQ(OrbitCameraMenu::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
  }
}

class Orbit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = makeEngine();
    loadScene(*engine, R"({"objects": [
      {"name": "Truck", "position": [0, 1, 0]},
      {"name": "GarageCam", "components": [{"type": "OrbitCameraMenu", "target": "Truck"}]}
    ]})");
    engine->frame(1.0 / 60.0);
    cam = objectAt(*engine, "GarageCam").getComponent<OrbitCameraMenu>();
  }
  void frameWithDrag(Vec2 d) {
    engine->input().setTouches({Touch{0, {100, 100}, d, TouchPhase::Moved}});
    engine->frame(1.0 / 60.0);
  }
  std::unique_ptr<Engine> engine;
  OrbitCameraMenu* cam = nullptr;
};

TEST_F(Orbit, AFiftyPixelDragTurnsOneDegreeAndTheSwingDecays) {
  const float yaw = cam->rotationYAxis;
  frameWithDrag({50, 0});
  EXPECT_NEAR(cam->rotationYAxis - yaw, 1.0f, 1e-5f);
  EXPECT_NEAR(cam->velocityX, 29.0f / 30.0f, 1e-5f);  // each frame keeps 29/30 at 60 Hz
  engine->frame(1.0 / 60.0);
  EXPECT_NEAR(cam->velocityX, (29.0f / 30.0f) * (29.0f / 30.0f), 1e-5f);
  // The camera sits `distance` behind the target along its view.
  SceneObject& o = objectAt(*engine, "GarageCam");
  EXPECT_NEAR(glm::distance(o.position(), Vec3(0, 1, 0)), 1.5f, 1e-4f);
  EXPECT_NEAR(glm::distance(o.position() + o.forward() * 1.5f, Vec3(0, 1, 0)), 0.0f, 1e-4f);
}

TEST_F(Orbit, PitchStopsAtItsLimitsAndTheWheelAtTheDistanceLimit) {
  // Screen y grows downward: an upward drag lowers the pitch to its minimum, a
  // downward one raises it to its maximum.
  const float pitch = cam->rotationXAxis;
  frameWithDrag({0, -50});
  EXPECT_LT(cam->rotationXAxis, pitch) << "a small upward drag already lowers the pitch";
  for (int i = 0; i < 60; ++i) frameWithDrag({0, -500});
  EXPECT_FLOAT_EQ(cam->rotationXAxis, -20.0f);
  for (int i = 0; i < 60; ++i) frameWithDrag({0, 500});
  EXPECT_FLOAT_EQ(cam->rotationXAxis, 80.0f);
  engine->input().setAxis("Mouse ScrollWheel", -1);
  engine->frame(1.0 / 60.0);
  EXPECT_FLOAT_EQ(cam->distance, 3.0f);
}

TEST_F(Orbit, FastModeEndsAutoRotationUnlessTheToggleStartedIt) {
  struct Case {
    bool toggledFirst;
    bool onAfterShift;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SetUp();
    Input& in = engine->input();
    if (c.toggledFirst) {
      in.press(Key::R);
      engine->frame(1.0 / 60.0);
      in.release(Key::R);
      engine->frame(1.0 / 60.0);
      ASSERT_TRUE(cam->autoRotateOn);
    }
    in.press(Key::LeftShift);
    engine->frame(1.0 / 60.0);
    EXPECT_TRUE(cam->faster);
    EXPECT_FLOAT_EQ(cam->autoRotateSpeed, 5.0f);
    in.release(Key::LeftShift);
    engine->frame(1.0 / 60.0);
    EXPECT_FALSE(cam->faster);
    EXPECT_FLOAT_EQ(cam->autoRotateSpeed, 1.0f);
    EXPECT_EQ(cam->autoRotateOn, c.onAfterShift) << "toggled first: " << c.toggledFirst;
  }
}

TEST_F(Orbit, WithoutATargetItStaysAndWarns) {
  cam->target.reset();
  const Vec3 before = cam->object().position();
  frameWithDrag({50, 0});
  EXPECT_EQ(cam->object().position(), before);
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "Orbit Camera - No Target Set"));
}

TEST(OrbitCollision, ALineCastFromTheTargetShortensTheDistanceByTheHitsDistance) {
  // Target at the origin, the camera starting on it; a wall 4 m behind the target
  // (its near face 3.5 m away). Each frame casts from the target to where the camera
  // is and takes the hit's distance off: 10, then 10 - 3.5, then 6.5 - 3.5, where
  // the cast no longer reaches the wall.
  struct Case {
    bool collision;
    bool wall;
    std::vector<float> distances;  // after each frame
  };
  for (const Case& c : {Case{true, true, {10, 6.5f, 3, 3}}, Case{false, true, {10, 10, 10}},
                        Case{true, false, {10, 10, 10}}}) {
    auto engine = makeEngine();
    loadScene(*engine, std::string(R"({"objects": [
      {"name": "Truck"},
      {"name": "Cam", "components": [{"type": "OrbitCameraMenu", "target": "Truck", "distance": 10,
        "distanceMin": 1, "distanceMax": 10, "collision": )") + (c.collision ? "true" : "false") + R"(}]})" +
                           (c.wall ? R"(, {"name": "Wall", "position": [0, 0, -4], "components": [{"type": "BoxCollider", "size": [10, 10, 1]}]})"
                                   : "") + "]}");
    for (std::size_t i = 0; i < c.distances.size(); ++i) {
      engine->frame(1.0 / 60.0);
      EXPECT_NEAR(glm::distance(objectAt(*engine, "Cam").position(), Vec3(0)), c.distances[i], 1e-3f)
          << "collision " << c.collision << ", wall " << c.wall << ", frame " << i;
    }
  }
}

}  // namespace
}  // namespace qm::test
