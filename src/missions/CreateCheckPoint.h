#pragma once

#include "platform/core/component.h"

namespace qm {

// Copies `clone` to the position of `transformPos`, under `parent`.
class CreateCheckPoint : public Component {
  QM_COMPONENT(CreateCheckPoint, Component)

  Ref<SceneObject> parent;
  Ref<SceneObject> clone;
  Ref<SceneObject> transformPos;

  void createObject();
};

}  // namespace qm
