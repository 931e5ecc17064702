#include "platform/ui/toggle.h"

namespace qm {

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  if (object().inScene()) fireAll(onValueChanged, *this, Value(on));
}

bool Toggle::click() {
  if (!interactable || !isActive()) return false;
  setIsOn(!isOn_);
  return true;
}

void Toggle::reflect(TypeBuilder<Toggle>& t) {
  t.field("interactable", &Toggle::interactable)
      .property("isOn", &Toggle::isOn, &Toggle::setIsOn)
      .field("onValueChanged", &Toggle::onValueChanged)
      .op("setIsOn", &Toggle::setIsOn)
      .op("click", &Toggle::click);
}

}  // namespace qm
