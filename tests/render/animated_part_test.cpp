// Parts of a model following an animator's float parameter (the truck's arm).

#include "platform/anim/animated_part.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

// Sets an animator's float and checks, one frame later, that the arm has that fraction of toAngle
// and toOffset added to its placed pose: 0.5 gives -30 degrees and a height of 2 + 0.25.
TEST(AnimatedPart, TurnsAndMovesWithTheParameterFromWhereItWasPlaced) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Truck", "components": [{"type": "Animator"}], "children": [
      {"name": "Arm", "position": [0, 2, -1], "rotation": [0, 90, 0], "components": [
        {"type": "AnimatedPart", "parameter": "MainArm", "axis": [1, 0, 0], "toAngle": -60,
         "toOffset": [0, 0.5, 0]}]}]}]})");
  Animator& anim = *objectAt(*engine, "Truck").getComponent<Animator>();
  SceneObject& arm = objectAt(*engine, "Truck/Arm");
  runFrames(*engine, 1);
  EXPECT_NEAR(glm::length(arm.localPosition() - Vec3(0, 2, -1)), 0, 1e-5f) << "at 0 it stays where it was placed";
  struct Case {
    float value, pitch, y;
  };
  for (const Case& c : {Case{1, -60, 2.5f}, Case{0.5f, -30, 2.25f}, Case{0, 0, 2}}) {
    anim.SetFloat("MainArm", c.value);
    runFrames(*engine, 1);
    // The placed rotation stands on the left, so the pitch turns about the arm's own X axis.
    const Quat want = quatFromEuler({0, 90, 0}) * glm::angleAxis(glm::radians(c.pitch), Vec3(1, 0, 0));
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(arm.localRotation(), want)), 1, 1e-5f) << c.value;
    EXPECT_NEAR(arm.localPosition().y, c.y, 1e-5f) << c.value;
  }
}

}  // namespace
}  // namespace qm::test
