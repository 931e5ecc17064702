#pragma once

#include "platform/core/component.h"

namespace qm {

// A press-and-hold button (gas, brake, left, right, handbrake, nitro).
class DrivingButton : public Component {
  QM_COMPONENT(DrivingButton, Component)

  bool pressed = false;
  void press() { pressed = true; }
  void release() { pressed = false; }
  // 1 while pressed on a shown, enabled button, else 0.
  float value() const { return pressed && isActive() ? 1.0f : 0.0f; }
  void onDisable() override { pressed = false; }
};

}  // namespace qm
