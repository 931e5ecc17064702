#pragma once

#include "platform/core/component.h"

namespace qm {

// Holds a reference for the level designer; no behaviour.
class ObjectRepositioner : public Component {
  QM_COMPONENT(ObjectRepositioner, Component)

  Ref<SceneObject> enemy;
};

}  // namespace qm
