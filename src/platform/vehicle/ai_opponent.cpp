/*
 * Passes a race finish on to the car's driver and records its time in the fixed update.
 */
#include "platform/vehicle/ai_opponent.h"

namespace qm {

AIDriver* AIOpponent::driver() const { return getComponent<AIDriver>(); }

void AIOpponent::onFixedUpdate(float) {
  if (!brakeToStop) return;
  if (AIDriver* d = driver()) d->brakeToStop = true;
  // Zero means not stamped yet, so later steps keep the first value; the clock serves only when
  // finishTime holds none.
  if (endTime == 0) endTime = finishTime > 0 ? finishTime : static_cast<float>(engine().time());
}

void AIOpponent::reflect(TypeBuilder<AIOpponent>& t) {
  t.field("startTime", &AIOpponent::startTime)
      .field("endTime", &AIOpponent::endTime)
      .field("laps", &AIOpponent::laps)
      .field("brakeToStop", &AIOpponent::brakeToStop)
      .field("finishTime", &AIOpponent::finishTime)
      .op("raceTime", &AIOpponent::raceTime);
}

}  // namespace qm
