#pragma once

#include "platform/core/component.h"

namespace qm {

// An on-screen steering wheel: turned by the player, back to the centre when let go.
class SteeringWheelControl : public Component {
  QM_COMPONENT(SteeringWheelControl, Component)

  float maxAngle = 450;     // degrees of wheel turn for full steering
  float returnSpeed = 900;  // degrees per second back to the centre when released
  float angle = 0;          // degrees, right +
  bool held = false;
  void setAngle(float degrees);
  void release() { held = false; }
  // -1 .. 1 (0 while hidden or disabled).
  float value() const;
  void onUpdate(float dt) override;
  void onDisable() override;
};

}  // namespace qm
