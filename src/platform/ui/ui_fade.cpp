/*
 * Accumulates capped frame time and turns it into an eased opacity.
 */
#include "platform/ui/ui_fade.h"

#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

namespace qm {

// A quarter of the way through, the eased value is 0.0625 * 2.5 = 0.15625, or 0.84375 with
// fadeOut.
float UIFade::alpha() const {
  const float t = duration > 0 ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f;
  // Eased at both ends.
  const float eased = t * t * (3 - 2 * t);
  return fadeOut ? 1 - eased : eased;
}

void UIFade::onUpdate(float) {
  const double real = engine().clock().unscaledDeltaTime;
  const float step = std::isfinite(real) && real > 0 ? static_cast<float>(real) : 0.0f;
  // Elapsed time stops at the duration, and a two-second frame adds only 1/30 second.
  elapsed_ = std::min(elapsed_ + std::min(step, kLongestStep), std::max(duration, 0.0f));
}

void UIFade::reflect(TypeBuilder<UIFade>& t) {
  t.field("duration", &UIFade::duration)
      .field("fadeOut", &UIFade::fadeOut)
      .op("restart", &UIFade::restart)
      .op("alpha", &UIFade::alpha);
}

}  // namespace qm
