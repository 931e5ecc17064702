#pragma once
// Opens a bin stop's loader cut-scene: after a 2.25 s wait it swaps the static bin
// for the animated one and raises the shared `startGarbagePick` flag that starts
// the arm sequence.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class GarbageStart : public Component {
  QM_COMPONENT(GarbageStart, Component)

  Ref<SceneObject> dustbin;      // the animated bin, hidden until the pick begins
  Ref<SceneObject> tempDustbin;  // the static bin shown while the cut-scene opens
  Ref<SceneObject> truck;        // not read
  float lerp = 0;                // progress of the opening wait
  float duration = 1.5f;         // divisor of the opening wait

  void onUpdate(float dt) override;
};

}  // namespace qm
