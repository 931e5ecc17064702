#pragma once

#include "platform/core/component.h"

namespace qm {

// Swings the object about its local Z axis: angle = sin(time / _Period) x _Angle.
class Rotator : public Component {
 public:
  float _Angle = 0;   // amplitude, degrees
  float _Period = 1;  // time divisor, seconds per radian
  float _Time = 0;    // game seconds accumulated

  void onUpdate(float dt) override;

  static void reflect(TypeBuilder<Rotator>& t) {
    t.field("_Angle", &Rotator::_Angle).field("_Period", &Rotator::_Period);
  }
};

}  // namespace qm
