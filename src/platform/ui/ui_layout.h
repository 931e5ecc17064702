#pragma once
// The rectangle of an interface object, in reference pixels of its canvas (origin
// top left, x right, y down), from its parent's rectangle:
//   min = parent.min + anchorMin * parent.size + offsetMin
//   max = parent.min + anchorMax * parent.size + offsetMax
// An object without a UILayout fills its parent. The object's local scale (x, y)
// scales the rectangle about the pivot.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

namespace qm {

struct UIRect {
  Vec2 min{0, 0};
  Vec2 max{0, 0};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  // Half-open on the far edges, so neighbours sharing an edge never both take a point.
  bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
};

class UILayout : public Component {
  QM_COMPONENT(UILayout, Component)

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 offsetMin{-50, -50};
  Vec2 offsetMax{50, 50};
  Vec2 pivot{0.5f, 0.5f};

  // This layout's rectangle inside `parent`, before scale.
  UIRect rectIn(const UIRect& parent) const { return rectFor(parent, anchorMin, anchorMax, offsetMin, offsetMax); }
  static UIRect rectFor(const UIRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax);
};

}  // namespace qm
