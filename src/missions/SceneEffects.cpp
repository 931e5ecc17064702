#include "missions/SceneEffects.h"

#include <cmath>

namespace qm {

void Rotator::onUpdate(float dt) {
  _Time += dt;
  object().setLocalEulerAngles({0, 0, std::sin(_Time / _Period) * _Angle});
}

void SelfDecativator::onEnable() {
  // A new showing starts a new countdown: a call left from an earlier showing
  // would otherwise hide the object too early.
  cancelScheduled("Deactive");
  invoke("Deactive", deactiveTime);
}

void SelfDecativator::Deactive() { object().setShown(false); }

void LayerCullingScript::onStart() {
  auto* camera = getComponent<qm::Camera>();
  if (!camera) return;
  std::array<float, qm::Camera::kLayers> distances{};
  distances[9] = 100;
  distances[14] = 150;
  camera->setLayerCullDistances(distances);
}

void SnowController::onUpdate(float) {
  if (!RainFallParticleSystem || !Camera) return;
  SceneObject& rain = *RainFallParticleSystem;
  const SceneObject& cam = Camera->object();
  // Offsets along the effect's own axes, as it was turned last frame.
  rain.setPosition(cam.position() + rain.up() * RainHeight + rain.forward() * RainForwardOffset);
  rain.setEulerAngles({0, cam.eulerAngles().y, 0});
}

}  // namespace qm
