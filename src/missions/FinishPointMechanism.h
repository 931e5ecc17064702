#pragma once

#include "platform/core/component.h"

namespace qm {

// A lap line, or the checker part-way round (isfinishLineCorectChecker): passing
// the checker makes the next crossing of the line count as a lap.
class FinishPointMechanism : public Component {
  QM_COMPONENT(FinishPointMechanism, Component)

  bool isfinishLineCorectChecker = false;  // the checker (true) or the lap line
  Ref<SceneObject> hurdle;                 // hidden when the checker is passed

  void onTriggerEnter(Collider& other) override;

 private:
  void playerCrossed();
  void aiCarCrossed(Collider& other);
};

}  // namespace qm
