#pragma once

#include "platform/core/component.h"

namespace qm {

// A crate of cargo: it leaves the truck's hierarchy when it starts, and outside
// free roam a crate that lands on the ground or in water loses the level.
class CrateController : public Component {
  QM_COMPONENT(CrateController, Component)

  void onStart() override;
  void onCollisionEnter(const Collision& collision) override;
};

}  // namespace qm
