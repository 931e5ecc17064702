/*
 * Polls the parent vehicle's brake input each physics step and shows or hides the lamp objects
 * when it changes between zero and positive.
 */
#include "missions/truck/LightsController.h"

#include "platform/vehicle/vehicle_controller.h"

namespace qm {

void LightsController::reflect(TypeBuilder<LightsController>& t) { t.field("Lights", &LightsController::Lights); }

void LightsController::onStart() {
  carController = Ref<VehicleController>(object().getComponentInParent<VehicleController>());
  // Brings lamps and isLightOn into agreement, which the change tests in onFixedUpdate rely on.
  setLights(false);
}

void LightsController::setLights(bool on) {
  isLightOn = on;
  for (auto& light : Lights) {
    if (light) light->setShown(on);
  }
}

void LightsController::onFixedUpdate(float) {
  if (!carController) return;
  const float brake = carController->brakeInput();
  if (brake > 0 && !isLightOn) {
    setLights(true);
  } else if (brake == 0 && isLightOn) {
    setLights(false);
  }
}

}  // namespace qm
