#pragma once

#include "platform/core/component.h"

namespace qm {

// Hides its own object when the truck first touches it.
class StartHider : public Component {
  QM_COMPONENT(StartHider, Component)

  void onTriggerEnter(Collider& other) override;
};

}  // namespace qm
