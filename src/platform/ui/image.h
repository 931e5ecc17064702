#pragma once
// A picture on the interface: a sprite (a PNG under the content directory) tinted
// by a colour, drawn up to a fill amount (a gauge at 0.25 shows a quarter of it)
// horizontally, vertically or as a radial sweep.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <string>

namespace qm {

enum class FillMethod { Horizontal, Vertical, Radial };

class Image : public Component {
  QM_COMPONENT(Image, Component)

  std::string sprite;       // "textures/ui/coin.png"; empty draws the plain colour
  Vec4 color{1, 1, 1, 1};  // RGBA, 0..1
  FillMethod fillMethod = FillMethod::Horizontal;
  // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the
  // bottom, 1 from the top. Radial: the sweep starts at the top (0), right (1),
  // bottom (2) or left (3).
  std::int32_t fillOrigin = 0;
  bool fillClockwise = true;   // radial sweep direction
  bool preserveAspect = false;  // the sprite keeps its proportions, centred in the rectangle
  bool raycastTarget = true;   // takes the pointer (and so blocks what lies under it)
  // The skin: corners rounded by this many reference pixels, and a soft drop
  // shadow this wide under the image (0: none). Drawing only; the pointer still
  // takes the whole rectangle.
  float cornerRadius = 0;
  float shadow = 0;

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; NaN reads as 0.
  void setFillAmount(float amount);

  // "horizontal", "vertical", "radial"; another name is a DataError.
  std::string fillMethodName() const;
  void setFillMethodName(std::string name);

 private:
  float fillAmount_ = 1;
};

}  // namespace qm
