// Timed events of authored animations: they fire once, at their time after the
// object became active, and start again when it is shown again.

#include "platform/anim/animated_joint.h"
#include "platform/anim/animation_event.h"
#include "platform/anim/animator.h"
#include "platform/vehicle/follow_target.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TEST(AnimationEventTest, FiresOnceAtItsTimeAndAgainAfterBeingShownAgain) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Target", "components": [{"type": "Animator"}]},
    {"name": "Clip", "components": [{"type": "AnimationEvent", "time": 1.0,
      "onTime": [{"target": "Target", "call": "Animator.SetTrigger", "args": ["end"]}]}]}]})");
  Animator& target = *objectAt(*engine, "Target").getComponent<Animator>();
  SceneObject& clip = objectAt(*engine, "Clip");
  runSeconds(*engine, 0.9);
  EXPECT_FALSE(target.isTriggerSet("end"));
  runSeconds(*engine, 0.2);
  EXPECT_TRUE(target.consumeTrigger("end"));
  runSeconds(*engine, 2.0);
  EXPECT_FALSE(target.isTriggerSet("end")) << "fired a second time";

  clip.setShown(false);
  runFrames(*engine, 1);
  clip.setShown(true);
  runSeconds(*engine, 0.9);
  EXPECT_FALSE(target.isTriggerSet("end"));
  runSeconds(*engine, 0.2);
  EXPECT_TRUE(target.isTriggerSet("end"));
}

// An argument naming an object is found in the running scene.
TEST(AnimationEventTest, HandsAnOperationAnObjectOfTheScene) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Follower", "components": [{"type": "FollowTarget"}]},
    {"name": "Spot", "position": [5, 0, 0]},
    {"name": "Clip", "components": [{"type": "AnimationEvent",
      "onTime": [{"target": "Follower", "call": "FollowTarget.SetTarget", "args": ["Spot"]}]}]}]})");
  runFrames(*engine, 1);
  EXPECT_EQ(objectAt(*engine, "Follower").getComponent<FollowTarget>()->target.get(), &objectAt(*engine, "Spot"));
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// A joint follows its animator's parameter between its two poses; one whose
// animator is on a parent finds it there; without an animator it keeps its pose.
TEST(AnimatedJointTest, TurnsWithItsParameterBetweenTheTwoPoses) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Truck", "components": [{"type": "Animator"}], "children": [
      {"name": "Arm", "components": [{"type": "AnimatedJoint", "parameter": "MainArm",
        "rotationAt0": [0, 0, 20], "rotationAt1": [0, 0, 80]}]}]},
    {"name": "Loose", "rotation": [0, 0, 10], "components": [{"type": "AnimatedJoint", "parameter": "MainArm",
      "rotationAt1": [0, 0, 90]}]}]})");
  Animator& animator = *objectAt(*engine, "Truck").getComponent<Animator>();
  SceneObject& arm = objectAt(*engine, "Truck/Arm");
  runFrames(*engine, 1);
  EXPECT_NEAR(arm.localEulerAngles().z, 20, 1e-3);
  for (const auto& [value, z] : {std::pair{0.5f, 50.0f}, std::pair{1.0f, 80.0f}, std::pair{2.0f, 80.0f}}) {
    animator.SetFloat("MainArm", value);
    runFrames(*engine, 1);
    EXPECT_NEAR(arm.localEulerAngles().z, z, 1e-3) << value;
  }
  EXPECT_NEAR(objectAt(*engine, "Loose").localEulerAngles().z, 10, 1e-3);
}

}  // namespace
}  // namespace qm::test
