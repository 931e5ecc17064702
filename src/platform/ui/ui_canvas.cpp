#include "platform/ui/ui_canvas.h"

#include "platform/core/engine.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace qm {

float UICanvas::scaleFor(Vec2 screenSize) const {
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(screenSize.x > 0) || !(screenSize.y > 0))
    return 1;
  // Blended in log space, so a window twice as wide and half as high keeps scale 1
  // at 0.5.
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  const float byWidth = std::log2(screenSize.x / referenceResolution.x);
  const float byHeight = std::log2(screenSize.y / referenceResolution.y);
  return std::exp2(byWidth + (byHeight - byWidth) * match);
}

// The interface system lays out and takes the pointer for every scene with a canvas.
void UICanvas::onEnable() { engine().system<UISystem>(); }

void UICanvas::reflect(TypeBuilder<UICanvas>& t) {
  t.field("referenceResolution", &UICanvas::referenceResolution)
      .field("matchWidthOrHeight", &UICanvas::matchWidthOrHeight)
      .field("sortOrder", &UICanvas::sortOrder);
}

}  // namespace qm
