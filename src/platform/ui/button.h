#pragma once
// A push button: a click fires its bindings when the button is interactable and
// active. On screen it tints the Image on its object by its state, and a press
// fires on release inside the button.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/binding.h"

#include <vector>

namespace qm {

enum class ButtonState { Normal, Hover, Pressed, Disabled };

class Button : public Component {
  QM_COMPONENT(Button, Component)

  bool interactable = true;
  std::vector<Binding> onClick;
  Vec4 normalColor{1, 1, 1, 1};
  Vec4 hoverColor{0.96f, 0.96f, 0.96f, 1};
  Vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
  Vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // Returns whether the click was taken (false for a hidden, disabled or
  // non-interactable button, which ignores it).
  bool click();

  // The pointer's state over the button, kept by the interface system.
  ButtonState state() const;
  Vec4 tint() const;
  void setPointerState(bool hovered, bool pressed) {
    hovered_ = hovered;
    pressed_ = pressed;
  }
  void onDisable() override { setPointerState(false, false); }

 private:
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace qm
