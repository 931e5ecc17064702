#include "platform/ui/button.h"

namespace qm {

void Button::reflect(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable).field("onClick", &Button::onClick).op("click", &Button::click);
}

bool Button::click() {
  if (!interactable || !isActive()) return false;
  fireAll(onClick, *this);
  return true;
}

}  // namespace qm
