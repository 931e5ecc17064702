/*
 * Registers maxSpeed with reflection, the one field listed for the zone.
 */
#include "platform/vehicle/ai_brake_zone.h"

#include "platform/core/reflection.h"

namespace qm {

void AIBrakeZone::reflect(TypeBuilder<AIBrakeZone>& t) { t.field("maxSpeed", &AIBrakeZone::maxSpeed); }

}  // namespace qm
