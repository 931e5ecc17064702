#include "platform/anim/animation_event.h"

namespace qm {

void AnimationEvent::reflect(TypeBuilder<AnimationEvent>& t) {
  t.field("time", &AnimationEvent::time).field("onTime", &AnimationEvent::onTime).op("Fire", &AnimationEvent::Fire);
}

void AnimationEvent::onEnable() {
  elapsed_ = 0;
  fired_ = false;
}

void AnimationEvent::onUpdate(float dt) {
  if (fired_) return;
  elapsed_ += dt;
  if (elapsed_ + 1e-5f >= time) Fire();
}

void AnimationEvent::Fire() {
  fired_ = true;
  fireAll(onTime, *this);
}

}  // namespace qm
