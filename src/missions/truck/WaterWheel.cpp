#include "missions/truck/WaterWheel.h"

#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "missions/CheckPointController.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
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

void WaterWheel::reflect(TypeBuilder<WaterWheel>& t) {
  t.field("WheelTransform", &WaterWheel::WheelTransform)
      .field("WaterWheelTransform", &WaterWheel::WaterWheelTransform)
      .field("ParticleSize", &WaterWheel::ParticleSize);
}

void WaterWheel::onStart() {
  rccV3 = Ref<VehicleController>(object().getComponentInParent<VehicleController>());
  if (WheelTransform) WheelMeshRendrer = Ref<MeshRenderer>(WheelTransform->getComponent<MeshRenderer>());
  if (WaterWheelTransform) WaterWheelMeshRendrer = Ref<MeshRenderer>(WaterWheelTransform->getComponent<MeshRenderer>());
  setWet(false);
}

void WaterWheel::setWet(bool wet) {
  if (WheelMeshRendrer) WheelMeshRendrer->setEnabled(!wet);
  if (WaterWheelMeshRendrer) WaterWheelMeshRendrer->setEnabled(wet);
}

void WaterWheel::onFixedUpdate(float) {
  // The wet model spins with the dry one.
  if (WheelTransform && WaterWheelTransform)
    WaterWheelTransform->setLocalEulerAngles({0, WheelTransform->localEulerAngles().x, 90});
}

void WaterWheel::onTriggerStay(Collider& other) {
  if (other.object().compareTag("Water")) setWet(true);
}

void WaterWheel::onTriggerExit(Collider& other) {
  if (other.object().compareTag("Water")) setWet(false);
}

}  // namespace qm
