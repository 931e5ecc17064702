#pragma once

#include "platform/core/component.h"
#include "platform/render/camera.h"

namespace qm {

// Keeps a rain or snow particle effect above and ahead of the camera.
class SnowController : public Component {
  QM_COMPONENT(SnowController, Component)

  Ref<qm::Camera> Camera;
  Ref<SceneObject> RainFallParticleSystem;
  float RainHeight = 25;          // along the effect's own up axis
  float RainForwardOffset = -7;   // along the effect's own forward axis

  void onUpdate(float dt) override;
};

}  // namespace qm
