#pragma once
// A push button: a click fires its bindings when the button is interactable and
// active.

#include "platform/core/component.h"
#include "platform/ui/binding.h"

#include <vector>

namespace qm {

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<Binding> onClick;

  // Returns whether the click was taken (false for a hidden, disabled or
  // non-interactable button, which ignores it).
  bool click();

  static void reflect(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable).field("onClick", &Button::onClick).op("click", &Button::click);
  }
};

}  // namespace qm
