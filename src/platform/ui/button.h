#pragma once
// A push button: a click fires its bindings when the button is interactable and
// active.

#include "platform/core/component.h"
#include "platform/ui/binding.h"

#include <vector>

namespace qm {

class Button : public Component {
  QM_COMPONENT(Button, Component)

  bool interactable = true;
  std::vector<Binding> onClick;

  // Returns whether the click was taken (false for a hidden, disabled or
  // non-interactable button, which ignores it).
  bool click();
};

}  // namespace qm
