#pragma once

#include "platform/core/component.h"

namespace qm {

// A trigger volume that caps the speed of AI drivers inside it.
class AIBrakeZone : public Component {
  QM_COMPONENT(AIBrakeZone, Component)

  float maxSpeed = 30;  // km/h
};

}  // namespace qm
