/*
 * Guards the image's fill settings: the amount is kept within 0..1 and the method is exchanged as
 * a name. Both are registered as properties, so reflected writes pass through the same checks as
 * direct calls.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace qm {

// NaN is tested first because std::clamp would return it unchanged.
void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

std::string Image::fillMethodName() const {
  return fillMethod == FillMethod::Vertical ? "vertical" : fillMethod == FillMethod::Radial ? "radial" : "horizontal";
}

void Image::setFillMethodName(std::string name) {
  if (name == "horizontal") {
    fillMethod = FillMethod::Horizontal;
  } else if (name == "vertical") {
    fillMethod = FillMethod::Vertical;
  } else if (name == "radial") {
    fillMethod = FillMethod::Radial;
  } else {
    // An unknown name throws before any assignment, so the previous method stays. Names are
    // matched exactly, including case.
    throw DataError("fillMethod '" + name + "' is not one of horizontal, vertical, radial");
  }
}

void Image::reflect(TypeBuilder<Image>& t) {
  t.field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .property("fillAmount", &Image::fillAmount, &Image::setFillAmount)
      .property("fillMethod", &Image::fillMethodName, &Image::setFillMethodName)
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillClockwise", &Image::fillClockwise)
      .field("preserveAspect", &Image::preserveAspect)
      .field("raycastTarget", &Image::raycastTarget)
      .field("cornerRadius", &Image::cornerRadius)
      .field("shadow", &Image::shadow)
      .op("setFillAmount", &Image::setFillAmount);
}

}  // namespace qm
