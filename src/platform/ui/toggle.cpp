/*
 * Holds the on/off state and carries each change in a scene to the graphic, then to the bindings.
 * Clicks and reflected writes share setIsOn.
 */
#include "platform/ui/toggle.h"

namespace qm {

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  if (object().inScene()) showGraphic();
  if (object().inScene()) fireAll(onValueChanged, *this, Value(on));
}

void Toggle::showGraphic() {
  // The toggle's own object is skipped, since switching off would hide the toggle itself.
  if (graphic && graphic.get() != &object()) graphic->setShown(isOn_);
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
      .field("graphic", &Toggle::graphic)
      .op("setIsOn", &Toggle::setIsOn)
      .op("click", &Toggle::click);
}

}  // namespace qm
