#include "platform/vehicle/ai_opponent.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/ai_driver.h"

#include <algorithm>
#include <cmath>

namespace qm {

AIDriver* AIOpponent::driver() const { return getComponent<AIDriver>(); }

void AIOpponent::onFixedUpdate(float) {
  if (!brakeToStop) return;
  if (AIDriver* d = driver()) d->brakeToStop = true;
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
