#pragma once

#include "platform/core/component.h"

#include <cstdint>

namespace qm {

class SkidMarks;
class WheelCollider;

// Lays a skid mark under its wheel every physics step.
class CustomSkidMarks : public Component {
  QM_COMPONENT(CustomSkidMarks, Component)

  float startSlipValue = 0.25f;
  Ref<SkidMarks> skidmarks;
  std::int32_t lastSkidmark = -1;
  Ref<WheelCollider> wheelCollider;
  float wheelSlipAmountSideways = 0;
  float wheelSlipAmountForward = 0;

  void onStart() override;
  void onFixedUpdate(float dt) override;
};

}  // namespace qm
