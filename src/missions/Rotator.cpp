/*
 * Accumulates frame time and writes a sine swing over the object's local rotation, with X and Y
 * held at zero.
 */
#include "missions/Rotator.h"

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <cmath>

namespace qm {

void Rotator::reflect(TypeBuilder<Rotator>& t) {
  t.field("_Angle", &Rotator::_Angle).field("_Period", &Rotator::_Period);
}

void Rotator::onUpdate(float dt) {
  _Time += dt;
  // With _Angle 30 and _Period 2, _Time 3.14 gives sin(1.57), about 1, so 30 degrees.
  object().setLocalEulerAngles({0, 0, std::sin(_Time / _Period) * _Angle});
}

}  // namespace qm
