#pragma once

#include "platform/core/component.h"

namespace qm {

// Holds a reference for the level designer; no behaviour.
class ObjectRepositioner : public Component {
 public:
  Ref<SceneObject> enemy;

  static void reflect(TypeBuilder<ObjectRepositioner>& t) { t.field("enemy", &ObjectRepositioner::enemy); }
};

}  // namespace qm
