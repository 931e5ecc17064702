#pragma once
// A moving part of a model driven by an animator's float parameter: the truck's
// arm, top hatch and claw follow "MainArm", "TopHatch" and "Claw" this way. At
// the parameter's value v the part turns by fromAngle + (toAngle - fromAngle) * v
// degrees about its local axis and moves by the same blend of the offsets, both
// from where the scene placed it.
//
//   {"type": "AnimatedPart", "parameter": "MainArm", "axis": [1, 0, 0], "toAngle": -70}

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

class AnimatedPart : public Component {
  QM_COMPONENT(AnimatedPart, Component)

  Ref<Animator> animator;  // unset: the nearest Animator on this object or above it
  std::string parameter;   // a float parameter
  Vec3 axis{1, 0, 0};      // local axis of the turn
  float fromAngle = 0;     // degrees at 0
  float toAngle = 0;       // degrees at 1
  Vec3 fromOffset{0, 0, 0};  // local offset at 0 (m)
  Vec3 toOffset{0, 0, 0};    // local offset at 1 (m)

  void onStart() override;
  void onLateUpdate(float dt) override;
  // Places the part for a parameter value now.
  void apply(float value);

 private:
  bool placed_ = false;
  Vec3 basePosition_{0, 0, 0};
  Quat baseRotation_{1, 0, 0, 0};
};

}  // namespace qm
