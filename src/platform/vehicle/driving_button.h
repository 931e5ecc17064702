#pragma once

#include "platform/core/component.h"
#include "platform/ui/pointer_control.h"

namespace qm {

// A press-and-hold button (gas, brake, left, right, handbrake, nitro).
class DrivingButton : public Component, public PointerControl {
  QM_COMPONENT(DrivingButton, Component)

  bool pressed = false;
  void press() { pressed = true; }
  void release() { pressed = false; }
  // 1 while pressed on a shown, enabled button, else 0.
  float value() const { return pressed && isActive() ? 1.0f : 0.0f; }
  void onDisable() override { pressed = false; }

  // Held while the pointer is down on it.
  void pointerPressed() override { press(); }
  void pointerReleased() override { release(); }
};

}  // namespace qm
