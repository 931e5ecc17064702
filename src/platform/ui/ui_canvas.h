#pragma once
// The root of an interface tree, drawn over the 3D view in screen space. Its
// children are laid out in reference pixels (UILayout); the canvas scales them to
// the window: by width at matchWidthOrHeight 0, by height at 1, blended between.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <cstdint>

namespace qm {

class UICanvas : public Component {
  QM_COMPONENT(UICanvas, Component)

  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;
  std::int32_t sortOrder = 0;  // higher draws on top

  // Screen pixels per reference pixel on a screen of that size.
  float scaleFor(Vec2 screenSize) const;

  void onEnable() override;
};

}  // namespace qm
