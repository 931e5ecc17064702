#include "missions/truck/LightsController.h"

#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "missions/CheckPointController.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/skid_marks.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "platform/vehicle/wheel_collider.h"
#include "session/MConstants.h"

#include <cstdio>

namespace qm {

void LightsController::reflect(TypeBuilder<LightsController>& t) { t.field("Lights", &LightsController::Lights); }

void LightsController::onStart() {
  carController = Ref<VehicleController>(object().getComponentInParent<VehicleController>());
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
