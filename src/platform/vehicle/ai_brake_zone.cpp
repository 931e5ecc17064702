#include "platform/vehicle/ai_brake_zone.h"

namespace qm {

void AIBrakeZone::reflect(TypeBuilder<AIBrakeZone>& t) { t.field("maxSpeed", &AIBrakeZone::maxSpeed); }

}  // namespace qm
