#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <vector>

namespace qm {

// A route: its `points` in order, or, when the list is empty, the object's
// children in order.
class WaypointRoute : public Component {
  QM_COMPONENT(WaypointRoute, Component)

  std::vector<Ref<SceneObject>> points;
  bool loop = false;  // after the last point comes the first
  std::vector<Vec3> positions() const;
  // The same into `out` (cleared first), reusing its storage.
  void positions(std::vector<Vec3>& out) const;
};

}  // namespace qm
