#pragma once

#include "platform/core/component.h"

namespace qm {

// A trigger volume that caps the speed of AI drivers inside it.
class AIBrakeZone : public Component {
 public:
  float maxSpeed = 30;  // km/h
  static void reflect(TypeBuilder<AIBrakeZone>& t) { t.field("maxSpeed", &AIBrakeZone::maxSpeed); }
};

}  // namespace qm
