#pragma once

#include "platform/core/component.h"

namespace qm {

// Swings the object about its local Z axis: angle = sin(time / _Period) x _Angle.
class Rotator : public Component {
  QM_COMPONENT(Rotator, Component)

  float _Angle = 0;   // amplitude, degrees
  float _Period = 1;  // time divisor, seconds per radian
  float _Time = 0;    // game seconds accumulated

  void onUpdate(float dt) override;
};

}  // namespace qm
