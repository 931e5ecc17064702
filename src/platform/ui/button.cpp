#include "platform/ui/button.h"

namespace qm {

bool Button::click() {
  if (!interactable || !isActive()) return false;
  fireAll(onClick, *this);
  return true;
}

}  // namespace qm
