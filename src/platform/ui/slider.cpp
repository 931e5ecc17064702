/*
 * Keeps a slider's value within its range and reports changes to the bindings. Outside a scene the
 * raw value is stored, and value() normalizes it on each read, so the order of loading does not
 * matter.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace qm {

float Slider::normalized(float v) const {
  // The bounds may come reversed, and std::clamp needs the lower one first.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  if (std::isnan(v)) return lo;
  v = std::clamp(v, lo, hi);
  // Rounding may step past a bound that is not whole itself.
  if (wholeNumbers) v = std::clamp(std::round(v), lo, hi);
  return v;
}

void Slider::setValue(float v) {
  if (!object().inScene()) {
    value_ = v;  // normalized on reading, against the range as finally loaded
    return;
  }
  const float before = value();
  value_ = normalized(v);
  // The value is stored before firing, so an operation that reads the slider sees the new one.
  if (value_ != before) fireAll(onValueChanged, *this, floatToValue(value_));
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  // Reversed bounds work too: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
  return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::reflect(TypeBuilder<Slider>& t) {
  t.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .property("value", &Slider::value, &Slider::setValue)
      .field("onValueChanged", &Slider::onValueChanged)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .op("setValue", &Slider::setValue);
}

}  // namespace qm
