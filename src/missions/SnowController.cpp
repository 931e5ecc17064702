/*
 * Each frame, places the precipitation effect relative to the camera and then turns it to the
 * camera's heading; without both references it does nothing.
 */
#include "missions/SnowController.h"

#include "platform/core/scene_object.h"

namespace qm {

void SnowController::reflect(TypeBuilder<SnowController>& t) {
  t.field("Camera", &SnowController::Camera)
      .field("RainFallParticleSystem", &SnowController::RainFallParticleSystem)
      .field("RainHeight", &SnowController::RainHeight)
      .field("RainForwardOffset", &SnowController::RainForwardOffset);
}

void SnowController::onUpdate(float) {
  if (!RainFallParticleSystem || !Camera) return;
  SceneObject& rain = *RainFallParticleSystem;
  const SceneObject& cam = Camera->object();
  // Offsets along the effect's own axes, as it was turned last frame.
  rain.setPosition(cam.position() + rain.up() * RainHeight + rain.forward() * RainForwardOffset);
  // Only yaw is copied, so looking up or down does not tilt the effect or its up axis.
  rain.setEulerAngles({0, cam.eulerAngles().y, 0});
}

}  // namespace qm
