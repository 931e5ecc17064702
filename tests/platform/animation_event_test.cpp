// Timed events of authored animations: they fire once, at their time after the
// object became active, and start again when it is shown again.

#include "platform/anim/animation_event.h"
#include "platform/anim/animator.h"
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

}  // namespace
}  // namespace qm::test
