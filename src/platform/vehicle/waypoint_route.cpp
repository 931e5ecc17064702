/*
 * Collects a route's current positions anew on each call, so moved waypoints count at once.
 */
#include "platform/vehicle/waypoint_route.h"

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

std::vector<Vec3> WaypointRoute::positions() const {
  std::vector<Vec3> out;
  positions(out);
  return out;
}

void WaypointRoute::positions(std::vector<Vec3>& out) const {
  out.clear();
  if (!points.empty()) {
    for (const Ref<SceneObject>& p : points) {
      // Unset entries are skipped, so indices in out can differ from those in points.
      if (p) out.push_back(p->position());
    }
  } else {
    for (const auto& c : object().children()) out.push_back(c->position());
  }
}

void WaypointRoute::reflect(TypeBuilder<WaypointRoute>& t) {
  t.field("points", &WaypointRoute::points).field("loop", &WaypointRoute::loop);
}

}  // namespace qm
