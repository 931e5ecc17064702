#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <string>
#include <vector>

namespace qm {

// Holds a reference for the level designer; no behaviour.
class ObjectRepositioner : public Component {
 public:
  Ref<SceneObject> enemy;

  static void reflect(TypeBuilder<ObjectRepositioner>& t) { t.field("enemy", &ObjectRepositioner::enemy); }
};

}  // namespace qm
