#pragma once
// Marks a waypoint (a route point or a target of an AIDriver) as a place to stop:
// the driver brakes to a standstill on it and drives on once it has stood there for
// `holdSeconds` with control over its vehicle.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class WaypointStop : public Component {
  QM_COMPONENT(WaypointStop, Component)
  float holdSeconds = 1;  // game seconds of standing, with control, before driving on
};

}  // namespace qm
