#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace qm {

void Image::setFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

void Image::reflect(TypeBuilder<Image>& t) {
  t.field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .property("fillAmount", &Image::fillAmount, &Image::setFillAmount)
      .op("setFillAmount", &Image::setFillAmount);
}

}  // namespace qm
