#pragma once

#include "platform/core/component.h"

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
