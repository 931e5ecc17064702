/*
 * Poses a part in the late update from its animator's parameter, relative to a rest pose stored by
 * onStart. Each call starts from that stored pose and not from the current one, so applying the
 * same value twice changes nothing and turns do not add up.
 */
#include "platform/anim/animated_part.h"

#include "platform/core/scene_object.h"

namespace qm {

void AnimatedPart::onStart() {
  basePosition_ = object().localPosition();
  baseRotation_ = object().localRotation();
  placed_ = true;
  if (!animator) animator = Ref<Animator>(object().getComponentInParent<Animator>());
}

void AnimatedPart::apply(float value) {
  if (!placed_) onStart();
  const float angle = fromAngle + (toAngle - fromAngle) * value;
  // Normalizing a zero axis would divide by zero, so one that short falls back to x.
  const Vec3 a = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
  // The value is not clamped: with angles 0 and -70, a value of 1.5 turns the part by -105
  // degrees.
  object().setLocalRotation(baseRotation_ * glm::angleAxis(glm::radians(angle), a));
  object().setLocalPosition(basePosition_ + fromOffset + (toOffset - fromOffset) * value);
}

void AnimatedPart::onLateUpdate(float) {
  if (animator && !parameter.empty()) apply(animator->GetFloat(parameter));
}

void AnimatedPart::reflect(TypeBuilder<AnimatedPart>& t) {
  t.field("animator", &AnimatedPart::animator)
      .field("parameter", &AnimatedPart::parameter)
      .field("axis", &AnimatedPart::axis)
      .field("fromAngle", &AnimatedPart::fromAngle)
      .field("toAngle", &AnimatedPart::toAngle)
      .field("fromOffset", &AnimatedPart::fromOffset)
      .field("toOffset", &AnimatedPart::toOffset)
      .op("apply", &AnimatedPart::apply);
}

}  // namespace qm
