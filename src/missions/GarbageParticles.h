#pragma once
// The bin's dust and the throw sound, switched on and off by the loader
// cut-scene's animation.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class GarbageParticles : public Component {
  QM_COMPONENT(GarbageParticles, Component)

  Ref<SceneObject> binParticles;
  Ref<SceneObject> tempParticles;  // only ever hidden

  void activeParticles();
  void deactiveParticles();
};

}  // namespace qm
