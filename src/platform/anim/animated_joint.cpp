/*
 * Each late update reads one animator parameter and sets the object's local rotation to a straight
 * blend of two sets of Euler angles.
 */
#include "platform/anim/animated_joint.h"

#include "platform/core/scene_object.h"

#include <algorithm>

namespace qm {

void AnimatedJoint::reflect(TypeBuilder<AnimatedJoint>& t) {
  t.field("animator", &AnimatedJoint::animator)
      .field("parameter", &AnimatedJoint::parameter)
      .field("rotationAt0", &AnimatedJoint::rotationAt0)
      .field("rotationAt1", &AnimatedJoint::rotationAt1);
}

void AnimatedJoint::onStart() {
  if (!animator) animator = Ref<Animator>(object().getComponentInParent<Animator>());
}

void AnimatedJoint::onLateUpdate(float) {
  if (!animator || parameter.empty()) return;
  // A parameter outside 0 to 1 holds the nearer end pose; between 0 and 90 degrees, 0.5 gives 45.
  const float t = std::clamp(animator->GetFloat(parameter), 0.0f, 1.0f);
  object().setLocalEulerAngles(rotationAt0 + (rotationAt1 - rotationAt0) * t);
}

}  // namespace qm
