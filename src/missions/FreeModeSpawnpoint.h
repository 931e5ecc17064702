#pragma once

#include "platform/core/component.h"

namespace qm {

// A parking start: names the first bay of its chain.
class FreeModeSpawnpoint : public Component {
  QM_COMPONENT(FreeModeSpawnpoint, Component)

  Ref<SceneObject> parkingpoint;
};

}  // namespace qm
