#pragma once

#include "platform/core/component.h"

namespace qm {

// Hides its own object when the truck first touches it.
class StartHider : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
  static void reflect(TypeBuilder<StartHider>&) {}
};

}  // namespace qm
