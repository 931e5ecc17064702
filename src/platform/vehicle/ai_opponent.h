#pragma once

#include "platform/core/component.h"
#include "platform/vehicle/ai_driver.h"

#include <cstdint>

namespace qm {

// An AI opponent car of a race. Its AIDriver (on the same object) starts disabled
// and is enabled when the car should start; the lap line writes `laps`,
// `brakeToStop` and `finishTime`.
class AIOpponent : public Component {
  QM_COMPONENT(AIOpponent, Component)

  float startTime = 0;     // game time at which its driver was enabled (s)
  float endTime = 0;       // game time of its finish (s); 0 until then
  std::int32_t laps = 0;   // laps counted by the lap line
  bool brakeToStop = false;  // set at the finish: the car brakes to a standstill
  float finishTime = 0;    // written by the lap line at the finish (s)

  AIDriver* driver() const;
  float raceTime() const { return endTime - startTime; }

  void onFixedUpdate(float dt) override;
};

}  // namespace qm
