/*
 * Draws one vehicle template at start, places a copy above this object and hands the copy's driver
 * the route.
 */
#include "missions/EnemySelfCreater.h"

#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/waypoint_route.h"

namespace qm {

void EnemySelfCreater::reflect(TypeBuilder<EnemySelfCreater>& t) {
  t.field("eneyVehicle", &EnemySelfCreater::eneyVehicle).field("waypointsContainer", &EnemySelfCreater::waypointsContainer);
}

void EnemySelfCreater::onStart() {
  if (eneyVehicle.empty()) {
    engine().log().warning(describeComponent(*this) + ": no vehicle templates to place");
    return;
  }
  // The index must stay below the size: three templates allow 0, 1 or 2. The empty list has
  // already returned above.
  const auto pick = static_cast<std::size_t>(engine().random().range(0, static_cast<std::int32_t>(eneyVehicle.size())));
  // Drawing an empty slot places nothing; there is no second draw.
  if (!eneyVehicle[pick]) return;
  SceneObject& copy = engine().instantiate(*eneyVehicle[pick], object().position() + kUp, object().rotation());
  if (auto* driver = copy.getComponentInChildren<AIDriver>(true)) driver->route = waypointsContainer;
}

}  // namespace qm
