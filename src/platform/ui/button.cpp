/*
 * Derives the button's look from interactable and the two pointer flags, and passes accepted
 * clicks to the onClick bindings. State is computed on each call, so a change of interactable
 * shows at once.
 */
#include "platform/ui/button.h"

namespace qm {

bool Button::click() {
  if (!interactable || !isActive()) return false;
  fireAll(onClick, *this);
  return true;
}

ButtonState Button::state() const {
  if (!interactable) return ButtonState::Disabled;
  // A press dragged off the button is no longer hovered and so shows as Normal.
  if (pressed_ && hovered_) return ButtonState::Pressed;
  if (hovered_) return ButtonState::Hover;
  return ButtonState::Normal;
}

Vec4 Button::tint() const {
  switch (state()) {
    case ButtonState::Hover: return hoverColor;
    case ButtonState::Pressed: return pressedColor;
    case ButtonState::Disabled: return disabledColor;
    case ButtonState::Normal: break;
  }
  return normalColor;
}

void Button::reflect(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable)
      .field("onClick", &Button::onClick)
      .field("normalColor", &Button::normalColor)
      .field("hoverColor", &Button::hoverColor)
      .field("pressedColor", &Button::pressedColor)
      .field("disabledColor", &Button::disabledColor)
      .op("click", &Button::click);
}

}  // namespace qm
