/*
 * Walks a figure along the waypoints in tt while canISit is true. onUpdate turns it, moves it and
 * then tests the distance, moving counter on until the last waypoint sets isComplete. A closer
 * second test then stops the animation and clears canISit.
 */
#include "missions/PassengersSitting.h"

#include "platform/core/engine.h"

#include <algorithm>

namespace qm {

void PassengersSitting::reflect(TypeBuilder<PassengersSitting>& t) {
  t.field("canISit", &PassengersSitting::canISit)
      .field("tt", &PassengersSitting::tt)
      .field("isComplete", &PassengersSitting::isComplete)
      .field("counter", &PassengersSitting::counter);
}

void PassengersSitting::onStart() {
  cc = Ref<CharacterMover>(getComponent<CharacterMover>());
  anim = Ref<Animator>(getComponent<Animator>());
  isComplete = false;
  counter = 0;
}

void PassengersSitting::onUpdate(float dt) {
  if (!canISit) return;
  if (anim) anim->SetBool("walk", true);
  // Clearing canISit makes a bad waypoint stop the walk and log once, not once a frame.
  if (counter < 0 || counter >= static_cast<std::int32_t>(tt.size()) || !tt[static_cast<std::size_t>(counter)]) {
    engine().log().error(describeComponent(*this) + ": waypoint " + std::to_string(counter) + " is not set");
    canISit = false;
    return;
  }
  SceneObject& self = object();
  offset = tt[static_cast<std::size_t>(counter)]->position() - self.position();
  // A near-zero offset has no direction to face or normalize.
  if (glm::length(offset) > 1e-5f) {
    const Quat facing = lookRotation(offset);
    // At dt 0.02 the turn covers 0.1 of the remaining angle; from dt 0.2 up it snaps fully round.
    self.setRotation(glm::slerp(self.rotation(), facing, std::clamp(dt * 5.0f, 0.0f, 1.0f)));
  }
  distance = glm::dot(offset, offset);
  Vec3 step = glm::length(offset) > 1e-5f ? glm::normalize(offset) : Vec3(0, 0, 0);
  // The move below multiplies by dt again: at dt 0.02 this takes 0.4 off y, and the figure sinks
  // 0.4 * 0.02 * 1.5 = 0.012 units further.
  step.y -= 20.0f * dt;  // pulled down onto the ground
  if (cc) {
    cc->Move(step * dt * 1.5f);
  } else {
    self.translate(step * dt * 1.5f);
  }
  // distance is squared, so 0.5 means about 0.71 units and the final 0.1 about 0.32.
  if (distance < 0.5f && !isComplete) {
    if (counter == static_cast<std::int32_t>(tt.size()) - 1) {
      isComplete = true;
    } else {
      ++counter;
    }
  } else if (distance < 0.1f && isComplete) {
    if (anim) {
      anim->SetTrigger("stop");
      anim->SetBool("walk", false);
    }
    canISit = false;
  }
}

}  // namespace qm
