#pragma once
// Marks a waypoint (a route point or a target of an AIDriver) as one the driver
// reaches backwards: on the way to it the vehicle is in reverse. Where the
// direction changes, the driver comes to a standstill on the point before and
// selects the gear (or waits for the vehicle's controls to select it).

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class WaypointReverse : public Component {
  QM_COMPONENT(WaypointReverse, Component)
};

}  // namespace qm
