#pragma once
// A part of a model that an animator parameter turns: its local rotation goes from
// `rotationAt0` to `rotationAt1` (Euler degrees) as the float parameter goes from 0
// to 1. The animator is the one named, or else the nearest on the object or its
// parents; without one the part keeps its pose. Used for a truck's hatch, arm and
// claw, which the garbage cut-scene moves through "TopHatch", "MainArm", "Claw".

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/core/ref.h"

#include <string>

namespace qm {

class AnimatedJoint : public Component {
  QM_COMPONENT(AnimatedJoint, Component)

 public:
  Ref<Animator> animator;
  std::string parameter;
  Vec3 rotationAt0{0, 0, 0};
  Vec3 rotationAt1{0, 0, 0};

  void onStart() override;
  void onLateUpdate(float dt) override;
};

}  // namespace qm
