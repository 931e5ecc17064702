#pragma once

#include "platform/core/component.h"

namespace qm {

// A fuel pickup: anything entering the volume hides the pickup for 5 s. The fuel
// itself comes from the truck's rule for volumes tagged "Fuel".
class FuelTrigger : public Component {
  QM_COMPONENT(FuelTrigger, Component)

  Ref<SceneObject> FuelPoint;  // the visible pickup

  static constexpr double kReturnSeconds = 5;

  void ReActive();

  void onTriggerEnter(Collider& other) override;
};

}  // namespace qm
