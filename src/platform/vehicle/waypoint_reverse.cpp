/*
 * A pure marker: it has no fields to reflect.
 */
#include "platform/vehicle/waypoint_reverse.h"

namespace qm {

void WaypointReverse::reflect(TypeBuilder<WaypointReverse>&) {}

}  // namespace qm
