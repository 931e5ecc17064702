#pragma once

#include "platform/core/component.h"

namespace qm {

// The 3D arrow that points at the route's next target; once the truck has come
// within DistanceToHide of a target its mesh is no longer drawn.
class Helper : public Component {
  QM_COMPONENT(Helper, Component)

  Ref<SceneObject> Target;
  float DistanceToHide = 0;
  bool Started = false;

  void onUpdate(float dt) override;
};

}  // namespace qm
