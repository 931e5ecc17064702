#pragma once

#include "platform/core/component.h"

#include <vector>

namespace qm {

class VehicleController;

// Brake lights: on while the brake pedal is down at all, off when it is released.
class LightsController : public Component {
  QM_COMPONENT(LightsController, Component)

  std::vector<Ref<SceneObject>> Lights;
  Ref<VehicleController> carController;  // found on the object or its parents
  bool isLightOn = false;

  void onStart() override;
  void onFixedUpdate(float dt) override;

 private:
  void setLights(bool on);
};

}  // namespace qm
