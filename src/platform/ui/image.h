#pragma once
// A picture on the interface: a sprite asset tinted by a colour, drawn up to a fill
// amount (a gauge at 0.25 shows a quarter of it).

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

class Image : public Component {
  QM_COMPONENT(Image, Component)

  std::string sprite;       // sprite asset name; empty draws the plain colour
  Vec4 color{1, 1, 1, 1};  // RGBA, 0..1

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; NaN reads as 0.
  void setFillAmount(float amount);

 private:
  float fillAmount_ = 1;
};

}  // namespace qm
