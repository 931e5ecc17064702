#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

// A parking start: names the first bay of its chain.
class FreeModeSpawnpoint : public Component {
 public:
  Ref<SceneObject> parkingpoint;
  static void reflect(TypeBuilder<FreeModeSpawnpoint>& t) {
    t.field("parkingpoint", &FreeModeSpawnpoint::parkingpoint);
  }
};

}  // namespace qm
