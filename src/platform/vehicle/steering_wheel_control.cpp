/*
 * Holds the wheel's angle while the player turns it, winds it back after release and reports it as
 * a steering fraction.
 */
#include "platform/vehicle/steering_wheel_control.h"

#include <algorithm>
#include <cmath>

namespace qm {

void SteeringWheelControl::setAngle(float degrees) {
  // Ignored entirely, so a bad angle does not mark the wheel as held either.
  if (!std::isfinite(degrees)) return;
  angle = std::clamp(degrees, -maxAngle, maxAngle);
  held = true;
}

float SteeringWheelControl::value() const {
  if (!isActive() || maxAngle <= 0) return 0;
  // 225 degrees of a maximum of 450 steer by 0.5.
  return std::clamp(angle / maxAngle, -1.0f, 1.0f);
}

void SteeringWheelControl::onUpdate(float dt) {
  if (held) return;
  const float step = returnSpeed * dt;
  // Landing on 0 within the last step prevents overshooting the centre.
  angle = std::abs(angle) <= step ? 0.0f : angle - std::copysign(step, angle);
}

void SteeringWheelControl::onDisable() {
  held = false;
  angle = 0;
}

void SteeringWheelControl::reflect(TypeBuilder<SteeringWheelControl>& t) {
  t.field("maxAngle", &SteeringWheelControl::maxAngle)
      .field("returnSpeed", &SteeringWheelControl::returnSpeed)
      .field("angle", &SteeringWheelControl::angle)
      .field("held", &SteeringWheelControl::held)
      .op("SetAngle", &SteeringWheelControl::setAngle)
      .op("Release", &SteeringWheelControl::release);
}

}  // namespace qm
