#include "missions/FuelTrigger.h"

#include "frontend/OrbitCameraMenu.h"
#include "level/HudMenuManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "session/MConstants.h"

namespace qm {

void FuelTrigger::reflect(TypeBuilder<FuelTrigger>& t) {
  t.field("FuelPoint", &FuelTrigger::FuelPoint).op("ReActive", &FuelTrigger::ReActive);
}

void FuelTrigger::onTriggerEnter(Collider&) {
  if (FuelPoint) FuelPoint->setShown(false);
  invoke("ReActive", kReturnSeconds);
}

void FuelTrigger::ReActive() {
  if (FuelPoint) FuelPoint->setShown(true);
}

}  // namespace qm
