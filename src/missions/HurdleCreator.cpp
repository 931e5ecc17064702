#include "missions/HurdleCreator.h"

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

void HurdleCreator::reflect(TypeBuilder<HurdleCreator>& t) { t.field("eneyVehicle", &HurdleCreator::eneyVehicle); }

void HurdleCreator::onStart() {
  if (eneyVehicle) engine().instantiate(*eneyVehicle, object().position(), object().rotation());
}

}  // namespace qm
