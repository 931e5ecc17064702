#pragma once
// Small components that dress the trucks: the first-person (hood) view set-up,
// brake lights, wheels that look wet in water, wheel smoke with a skid sound, skid
// marks, the arrow that points at the next checkpoint, and the end of the parking
// intro camera.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/vehicle/vehicle_camera.h"

#include <cstdint>
#include <vector>

namespace qm {

class AudioSource;
class MeshRenderer;
class ParticleSystem;
class SkidMarks;
class VehicleController;
class WheelCollider;

// The truck's first-person view: the outer body is not drawn and the cab interior
// is, while the vehicle camera is in its first-person view.
class HoodCameraManager : public HoodViewHandler {
 public:
  std::vector<Ref<MeshRenderer>> VehicleMain;          // the outer body
  std::vector<Ref<SceneObject>> hoodCameraEntities;    // shown only in first person

  void showHoodCamera();
  void HideHoodCamera();
  void showHoodView() override { showHoodCamera(); }
  void hideHoodView() override { HideHoodCamera(); }

  void onStart() override { HideHoodCamera(); }

  static void reflect(TypeBuilder<HoodCameraManager>& t);
};

// Brake lights: on while the brake pedal is down at all, off when it is released.
class LightsController : public Component {
 public:
  std::vector<Ref<SceneObject>> Lights;
  Ref<VehicleController> carController;  // found on the object or its parents
  bool isLightOn = false;

  void onStart() override;
  void onFixedUpdate(float dt) override;

  static void reflect(TypeBuilder<LightsController>& t);

 private:
  void setLights(bool on);
};

// A wheel that shows its wet model while a "Water" volume stays in its trigger.
class WaterWheel : public Component {
 public:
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

  static void reflect(TypeBuilder<WaterWheel>& t);

 private:
  void setWet(bool wet);
};

// Wheel smoke and a skid sound for a moment each time the object is shown: smoke
// for 1.2 s, the sound from 0.2 s, fading out over 1 s.
class SmokeIntanition : public Component {
 public:
  std::vector<Ref<WheelCollider>> allWheelColliders;
  Ref<AudioSource> audioSkidMarks;
  Ref<SceneObject> wheelSmoke;  // template with a particle system
  std::vector<Ref<ParticleSystem>> wheelParticles;

  static constexpr float kSoundDelay = 0.2f;
  static constexpr double kSmokeSeconds = 1.2;

  void DisableSmoke();
  void disaleSkidSound();

  void onCreate() override;
  void onEnable() override;
  void onFixedUpdate(float dt) override;

  static void reflect(TypeBuilder<SmokeIntanition>& t);
};

// Lays a skid mark under its wheel every physics step.
class CustomSkidMarks : public Component {
 public:
  float startSlipValue = 0.25f;
  Ref<SkidMarks> skidmarks;
  std::int32_t lastSkidmark = -1;
  Ref<WheelCollider> wheelCollider;
  float wheelSlipAmountSideways = 0;
  float wheelSlipAmountForward = 0;

  void onStart() override;
  void onFixedUpdate(float dt) override;

  static void reflect(TypeBuilder<CustomSkidMarks>& t);
};

// The 3D arrow that points at the route's next target; once the truck has come
// within DistanceToHide of a target its mesh is no longer drawn.
class Helper : public Component {
 public:
  Ref<SceneObject> Target;
  float DistanceToHide = 0;
  bool Started = false;

  void onUpdate(float dt) override;

  static void reflect(TypeBuilder<Helper>& t);
};

// The parking intro camera; its animation calls CameraEnd when it is over.
class CutSceneCamera : public Component {
 public:
  void CameraEnd();

  static void reflect(TypeBuilder<CutSceneCamera>& t) { t.op("CameraEnd", &CutSceneCamera::CameraEnd); }
};

}  // namespace qm
