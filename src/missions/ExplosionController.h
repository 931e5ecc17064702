#pragma once

#include "platform/core/component.h"

#include <vector>

namespace qm {

// The explosion rig the finish area sets off.
class ExplosionController : public Component {
  QM_COMPONENT(ExplosionController, Component)

  std::vector<Ref<SceneObject>> partsToDeactive;  // hidden at the explosion
  std::vector<Ref<SceneObject>> partsToExplode;   // each with a rigid body: thrown
  Ref<SceneObject> particle;                      // the explosion effect

  static constexpr float kForce = 100;
  static constexpr float kRadius = 20;
  static constexpr float kUpwards = 20;

  void Explode();
};

}  // namespace qm
