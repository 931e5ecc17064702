/*
 * Exposes the marker's one setting, its holding time, to reflection.
 */
#include "platform/vehicle/waypoint_stop.h"

namespace qm {

void WaypointStop::reflect(TypeBuilder<WaypointStop>& t) { t.field("holdSeconds", &WaypointStop::holdSeconds); }

}  // namespace qm
