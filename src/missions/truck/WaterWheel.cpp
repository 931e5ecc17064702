/*
 * Swaps a wheel between a dry and a wet model according to the water volumes its trigger reports.
 * onStart looks up both renderers and begins dry; the trigger callbacks then flip them through
 * setWet, while the fixed update keeps the wet model turning in step with the dry one.
 */
#include "missions/truck/WaterWheel.h"

#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"

namespace qm {

void WaterWheel::reflect(TypeBuilder<WaterWheel>& t) {
  t.field("WheelTransform", &WaterWheel::WheelTransform)
      .field("WaterWheelTransform", &WaterWheel::WaterWheelTransform)
      .field("ParticleSize", &WaterWheel::ParticleSize);
}

// The lookups must come before setWet, which skips any renderer not yet found.
void WaterWheel::onStart() {
  rccV3 = Ref<VehicleController>(object().getComponentInParent<VehicleController>());
  if (WheelTransform) WheelMeshRendrer = Ref<MeshRenderer>(WheelTransform->getComponent<MeshRenderer>());
  if (WaterWheelTransform) WaterWheelMeshRendrer = Ref<MeshRenderer>(WaterWheelTransform->getComponent<MeshRenderer>());
  setWet(false);
}

// Switches the renderers and not the objects, so the hidden model keeps its transform and can go
// on turning.
void WaterWheel::setWet(bool wet) {
  if (WheelMeshRendrer) WheelMeshRendrer->setEnabled(!wet);
  if (WaterWheelMeshRendrer) WaterWheelMeshRendrer->setEnabled(wet);
}

// The dry wheel's x angle becomes the wet model's y angle, with z held at 90: a dry x of 30 gives
// (0, 30, 90).
void WaterWheel::onFixedUpdate(float) {
  // The wet model spins with the dry one.
  if (WheelTransform && WaterWheelTransform)
    WaterWheelTransform->setLocalEulerAngles({0, WheelTransform->localEulerAngles().x, 90});
}

void WaterWheel::onTriggerStay(Collider& other) {
  if (other.object().compareTag("Water")) setWet(true);
}

// With two overlapping volumes, leaving one shows the dry model until a stay call for the other
// sets it wet again.
void WaterWheel::onTriggerExit(Collider& other) {
  if (other.object().compareTag("Water")) setWet(false);
}

}  // namespace qm
