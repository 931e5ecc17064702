#pragma once
// Lap races. FinishPointMechanism sits on the lap line and on a checker part-way
// round: passing the checker makes the next line crossing count. The race is over
// for the player on the crossing that takes the laps past the level's lap count.
// FinishLineController keeps the lap label and runs the finish area: a valid
// entry starts the finish, an entry of the truck's second collider without a
// valid crossing ends the level as lost (through the explosion rig when the scene
// has one).

#include "platform/core/component.h"

#include <cstdint>

namespace qm {

class FinishLineController : public Component {
  QM_COMPONENT(FinishLineController, Component)

  static inline Ref<FinishLineController> instance;
  bool isValidFinishLineCrossing = false;  // the next lap-line crossing counts
  std::int32_t currentRountLaps = 0;       // laps shown on the HUD
  Ref<SceneObject> cylinder;               // hidden once the truck has stayed in the finish area
  float enterTime = 0;                     // game time of the last valid entry

  void IncreamentRoundLaps();
  void gameOver();

  void onCreate() override { instance = this; }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
};

}  // namespace qm
