#pragma once

#include "platform/core/component.h"

namespace qm {

class MeshRenderer;
class VehicleController;

// A wheel that shows its wet model while a "Water" volume stays in its trigger.
class WaterWheel : public Component {
  QM_COMPONENT(WaterWheel, Component)

  Ref<SceneObject> WheelTransform;       // the dry wheel model
  Ref<SceneObject> WaterWheelTransform;  // the wet one
  Ref<MeshRenderer> WheelMeshRendrer;
  Ref<MeshRenderer> WaterWheelMeshRendrer;
  float ParticleSize = 4;
  Ref<VehicleController> rccV3;

  void onStart() override;
  void onFixedUpdate(float dt) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void setWet(bool wet);
};

}  // namespace qm
