#pragma once

#include "platform/core/component.h"

#include <string>

namespace qm {

// An obstacle: a vehicle touching it ends the level after 2 s, while the crash
// camera circles the obstacle and it blinks in the crash material.
class HurdleCollider : public Component {
  QM_COMPONENT(HurdleCollider, Component)

  std::string mat;  // the obstacle's own material, taken when it starts

  void gameOver();

  void onStart() override;
  void onCollisionEnter(const Collision& collision) override;

 private:
  Routine Blink();
};

}  // namespace qm
