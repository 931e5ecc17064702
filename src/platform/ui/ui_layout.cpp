/*
 * Computes a child rectangle from its parent's and registers the layout fields for reflection.
 */
#include "platform/ui/ui_layout.h"

namespace qm {

UIRect UILayout::rectFor(const UIRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax) {
  const Vec2 size = parent.size();
  // On x, a parent from 0 to 200 with anchors 0.5 and offsets -50, 50 gives 50 to 150.
  return {parent.min + anchorMin * size + offsetMin, parent.min + anchorMax * size + offsetMax};
}

void UILayout::reflect(TypeBuilder<UILayout>& t) {
  t.field("anchorMin", &UILayout::anchorMin)
      .field("anchorMax", &UILayout::anchorMax)
      .field("offsetMin", &UILayout::offsetMin)
      .field("offsetMax", &UILayout::offsetMax)
      .field("pivot", &UILayout::pivot);
}

}  // namespace qm
