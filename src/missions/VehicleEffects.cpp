/*
 * Seven independent components that answer engine callbacks by switching renderers, objects,
 * particles and sound on or off. References come from reflected fields or are looked up in the
 * create and start callbacks, and later callbacks test them, so an unset one skips just the work
 * that needs it. None of the seven calls another. They meet the rest of the game through static
 * state: Helper reads the current route and the game-over flag, while CutSceneCamera sets the
 * game-started flag and re-enables controls and buttons.
 */
#include "missions/VehicleEffects.h"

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

// --- HoodCameraManager -----------------------------------------------------------------

void HoodCameraManager::reflect(TypeBuilder<HoodCameraManager>& t) {
  t.field("VehicleMain", &HoodCameraManager::VehicleMain)
      .field("hoodCameraEntities", &HoodCameraManager::hoodCameraEntities)
      .op("showHoodCamera", &HoodCameraManager::showHoodCamera)
      .op("HideHoodCamera", &HoodCameraManager::HideHoodCamera);
}

// Sets absolute states rather than toggling, so repeated calls are harmless. The body loses only
// its renderers and its objects stay shown, whereas the interior objects are hidden or shown
// whole.
void HoodCameraManager::showHoodCamera() {
  for (auto& r : VehicleMain) {
    if (r) r->setEnabled(false);
  }
  for (auto& o : hoodCameraEntities) {
    if (o) o->setShown(true);
  }
}

void HoodCameraManager::HideHoodCamera() {
  for (auto& r : VehicleMain) {
    if (r) r->setEnabled(true);
  }
  for (auto& o : hoodCameraEntities) {
    if (o) o->setShown(false);
  }
}

// --- LightsController ----------------------------------------------------------------

void LightsController::reflect(TypeBuilder<LightsController>& t) { t.field("Lights", &LightsController::Lights); }

// Forces the lamps off so that the objects and isLightOn agree from the beginning, whatever the
// scene had them set to.
void LightsController::onStart() {
  carController = Ref<VehicleController>(object().getComponentInParent<VehicleController>());
  setLights(false);
}

// The one place that changes isLightOn, which keeps the flag in step with the lamp objects.
void LightsController::setLights(bool on) {
  isLightOn = on;
  for (auto& light : Lights) {
    if (light) light->setShown(on);
  }
}

void LightsController::onFixedUpdate(float) {
  if (!carController) return;
  const float brake = carController->brakeInput();
  // Acts only on a change. Brake input 0, 0.1, 0.5, 0 calls setLights(true) at 0.1, nothing at
  // 0.5, and setLights(false) at the last 0.
  if (brake > 0 && !isLightOn) {
    setLights(true);
  } else if (brake == 0 && isLightOn) {
    setLights(false);
  }
}

// --- WaterWheel ----------------------------------------------------------------------

void WaterWheel::reflect(TypeBuilder<WaterWheel>& t) {
  t.field("WheelTransform", &WaterWheel::WheelTransform)
      .field("WaterWheelTransform", &WaterWheel::WaterWheelTransform)
      .field("ParticleSize", &WaterWheel::ParticleSize);
}

void WaterWheel::onStart() {
  rccV3 = Ref<VehicleController>(object().getComponentInParent<VehicleController>());
  if (WheelTransform) WheelMeshRendrer = Ref<MeshRenderer>(WheelTransform->getComponent<MeshRenderer>());
  if (WaterWheelTransform) WaterWheelMeshRendrer = Ref<MeshRenderer>(WaterWheelTransform->getComponent<MeshRenderer>());
  // Must follow the two renderer lookups: setWet skips null references, so an earlier call would
  // leave both models as the scene set them.
  setWet(false);
}

// Swaps renderers, not objects, so exactly one model is drawn when both are present and the dry
// wheel's transform can still supply the spin angle.
void WaterWheel::setWet(bool wet) {
  if (WheelMeshRendrer) WheelMeshRendrer->setEnabled(!wet);
  if (WaterWheelMeshRendrer) WaterWheelMeshRendrer->setEnabled(wet);
}

void WaterWheel::onFixedUpdate(float) {
  // The wet model spins with the dry one.
  if (WheelTransform && WaterWheelTransform)
    WaterWheelTransform->setLocalEulerAngles({0, WheelTransform->localEulerAngles().x, 90});
}

// Runs repeatedly during contact, so the wet model returns on the next call if leaving one water
// volume switched it off while another still overlaps.
void WaterWheel::onTriggerStay(Collider& other) {
  if (other.object().compareTag("Water")) setWet(true);
}

void WaterWheel::onTriggerExit(Collider& other) {
  if (other.object().compareTag("Water")) setWet(false);
}

// --- SmokeIntanition -----------------------------------------------------------------

void SmokeIntanition::reflect(TypeBuilder<SmokeIntanition>& t) {
  t.field("allWheelColliders", &SmokeIntanition::allWheelColliders)
      .field("audioSkidMarks", &SmokeIntanition::audioSkidMarks)
      .field("wheelSmoke", &SmokeIntanition::wheelSmoke)
      .op("DisableSmoke", &SmokeIntanition::DisableSmoke)
      .op("disaleSkidSound", &SmokeIntanition::disaleSkidSound);
}

// Builds one smoke copy per assigned wheel. It has to run before onEnable, which starts emission
// on the list filled here.
void SmokeIntanition::onCreate() {
  if (!wheelSmoke) return;
  for (auto& wheel : allWheelColliders) {
    if (!wheel) continue;
    SceneObject& smoke = engine().instantiate(*wheelSmoke, object().position(), object().rotation());
    auto* particles = smoke.getComponentInChildren<ParticleSystem>(true);
    // Copies start silent; onEnable decides when they emit.
    if (particles) particles->setEmission(false);
    // Stored even when no particle system was found, which is why the loops over this list test
    // each entry.
    wheelParticles.emplace_back(particles);
    smoke.setParent(&wheel->object(), true);
    // Moves the copy to the wheel's own origin, replacing the position it was spawned with.
    smoke.setLocalPosition({0, 0, 0});
  }
}

void SmokeIntanition::onEnable() {
  for (auto& p : wheelParticles) {
    if (p) p->setEmission(true);
  }
  if (audioSkidMarks) {
    // Restores full volume, because onFixedUpdate keeps lowering it between showings.
    audioSkidMarks->setVolume(1);
    // Timed here rather than by the source: when the truck is shown, this runs
    // before the source on a child object is active, and the source would refuse.
    cancelScheduled("SkidSound");
    // The reference and its active state are tested again inside the callback, since either may
    // change during the delay.
    schedule(kSoundDelay, [this] {
      if (audioSkidMarks && audioSkidMarks->isActive()) audioSkidMarks->Play();
    }, "SkidSound");
  }
  invoke("DisableSmoke", kSmokeSeconds);
}

void SmokeIntanition::onFixedUpdate(float dt) {
  // Lowers the volume by one per second: a 0.02 s step takes off 0.02. The fade begins at enable,
  // not at Play, so the sound starts at roughly 0.8 after its 0.2 s delay.
  if (audioSkidMarks) audioSkidMarks->setVolume(audioSkidMarks->volume() - dt);
}

void SmokeIntanition::DisableSmoke() {
  for (auto& p : wheelParticles) {
    if (p) p->setEmission(false);
  }
}

void SmokeIntanition::disaleSkidSound() {
  if (audioSkidMarks) audioSkidMarks->Stop();
}

// --- CustomSkidMarks -----------------------------------------------------------------

void CustomSkidMarks::reflect(TypeBuilder<CustomSkidMarks>&) {}

void CustomSkidMarks::onStart() {
  wheelCollider = Ref<WheelCollider>(getComponent<WheelCollider>());
  // The mark manager is shared through the vehicle kit; without one, onFixedUpdate returns at once
  // and the message below explains why.
  skidmarks = Ref<SkidMarks>(engine().system<VehicleKit>().skidMarks());
  if (!skidmarks)
    engine().log().info(describeComponent(*this) +
                        ": no skid-mark manager in the scene; skid marks will not be drawn");
}

void CustomSkidMarks::onFixedUpdate(float dt) {
  if (!skidmarks || !wheelCollider) return;
  const WheelHit& hit = wheelCollider->groundHit();
  wheelSlipAmountSideways = 1;
  wheelSlipAmountForward = 1;
  // Shifts the contact point by 2 x dt on every axis, for example 0.04 at a 0.02 s step.
  const Vec3 point = hit.point + Vec3(2, 2, 2) * dt;
  char text[96];
  std::snprintf(text, sizeof text, "Point (%.2f, %.2f, %.2f)", point.x, point.y, point.z);
  engine().log().info(text);
  // Both slip amounts were just set to 1, so this is 0.5 + 0.4 = 0.9.
  const float intensity = wheelSlipAmountSideways * 0.5f + wheelSlipAmountForward / 2.5f;
  // The returned index goes back in on the next step, linking successive marks; the first call
  // passes -1.
  lastSkidmark = skidmarks->AddSkidMark(point, hit.normal, intensity, lastSkidmark);
}

// --- Helper --------------------------------------------------------------------------

void Helper::reflect(TypeBuilder<Helper>& t) {
  t.field("DistanceToHide", &Helper::DistanceToHide).field("Target", &Helper::Target);
}

void Helper::onUpdate(float) {
  CheckPointController* route = CheckPointController::instance;
  if (!route) return;
  SceneObject& arrow = object();
  if (MConstants::isGameOver) arrow.setShown(false);
  // Copied on every update, so the arrow follows the route as it advances and any value set on the
  // field is replaced.
  Target = route->targetCheckPoint;
  // Drops pitch and roll but keeps the heading, so the arrow stays level when there is no target
  // or it is within range; otherwise lookAt sets the rotation afresh.
  arrow.setEulerAngles({0, arrow.eulerAngles().y, 0});
  if (!Target) return;
  const Vec3 to = Target->position();
  // The limit is inclusive: with DistanceToHide 10, a distance of exactly 10 hides the mesh.
  if (glm::distance(arrow.position(), to) <= DistanceToHide) {
    // Nothing turns it back on.
    if (auto* mesh = arrow.getComponentInChildren<MeshRenderer>()) mesh->setEnabled(false);
  } else {
    arrow.lookAt(to);
  }
}

// --- CutSceneCamera ------------------------------------------------------------------

void CutSceneCamera::CameraEnd() {
  // Hands over from the intro to play. Controls and buttons are optional, but hiding the camera
  // object and setting isGameStarted happen regardless.
  if (PlayerVehicleSpawner::instance) {
    if (auto* start = PlayerVehicleSpawner::instance->getComponent<ReadyToGO>(); start && start->rcMobileButton) {
      start->rcMobileButton->setEnabled(true);
      start->rcMobileButton->EnableControls();
    }
  }
  object().setShown(false);
  MConstants::isGameStarted = true;
  if (LevelsManager::instance) {
    for (auto& button : LevelsManager::instance->Buttons) {
      if (!button) continue;
      // Only the Image component is switched on; the button object's own shown state is left
      // alone.
      if (auto* image = button->getComponent<Image>()) image->setEnabled(true);
    }
  }
}

}  // namespace qm
