/*
 * Drives a route of trigger points. When the truck enters a plain point, that point switches on
 * the volume of the next one and moves the marker and the controller's target there. A finish
 * point freezes and hides the truck, shows the loader or unloader, and after a delay either
 * completes the level or, in free roam, puts the truck back. BackOnTrack() releases the player
 * reference that reachFinish() saved, so a change to one usually needs its counterpart in the
 * other.
 */
#include "missions/CheckPoint.h"

#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "missions/CheckPointController.h"
#include "missions/FreeModeGarbage.h"
#include "missions/GarbageInfo.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace qm {

namespace truck_hold {

// Position X, position Z and rotation X.
constexpr std::int32_t kHeldAxes = 2 | 8 | 16;

// Forces do not move a kinematic body, so physics leaves the truck where it stopped; a missing
// component just skips its part.
void freeze(SceneObject& truck) {
  if (auto* vehicle = truck.getComponentInChildren<VehicleController>(true)) vehicle->canControl = false;
  if (auto* body = truck.getComponent<RigidBody>()) {
    body->setKinematic(true);
    body->setConstraints(kHeldAxes);
  }
}

void release(SceneObject& truck) {
  if (auto* vehicle = truck.getComponentInChildren<VehicleController>(true)) vehicle->canControl = true;
  if (auto* body = truck.getComponent<RigidBody>()) {
    body->setKinematic(false);
    // Clears all constraints, not only the ones freeze() set.
    body->setConstraints(0);
  }
}

}  // namespace truck_hold
namespace {

bool isFreeRoam() { return MConstants::CurrentGameMode == MConstants::GAME_MODES::FREE; }

// A route point's volume: its sphere if it has one, else its box.
void enableVolume(SceneObject& point) {
  if (auto* sphere = point.getComponent<SphereCollider>()) {
    sphere->setEnabled(true);
  } else if (auto* box = point.getComponent<BoxCollider>()) {
    box->setEnabled(true);
  }
}

// The route marker goes under `point` at `spot`.
void moveMarker(SceneObject& point, const Ref<SceneObject>& spot) {
  LevelsManager* levels = LevelsManager::instance.get();
  if (!levels || !levels->Bot) return;
  // Parent first, then position, so the spot decides where the marker ends up. Without a spot it
  // only changes parent.
  levels->Bot->setParent(&point);
  if (spot) levels->Bot->setPosition(spot->position());
}

// The vehicle camera back in its chase view when it is in first person.
void chaseViewIfFirstPerson(VehicleCamera& camera) {
  if (camera.isFirstPerson()) camera.resetView();
}
}  // namespace

void CheckPoint::reflect(TypeBuilder<CheckPoint>& t) {
  t.field("nextPoint", &CheckPoint::nextPoint)
      .field("InnerNextPoint", &CheckPoint::InnerNextPoint)
      .field("isFinishPoint", &CheckPoint::isFinishPoint)
      .field("isStartPoint", &CheckPoint::isStartPoint)
      .field("isAIFinishPoint", &CheckPoint::isAIFinishPoint)
      .field("isPickPoint", &CheckPoint::isPickPoint)
      .field("target", &CheckPoint::target)
      .field("isResetPoint", &CheckPoint::isResetPoint)
      .field("AIVehicle", &CheckPoint::AIVehicle)
      .field("meshPick", &CheckPoint::meshPick)
      .field("instance", &CheckPoint::instance)
      .field("load", &CheckPoint::load)
      .field("player", &CheckPoint::player)
      .op("GameComplete", &CheckPoint::GameComplete)
      .op("BackOnTrack", &CheckPoint::BackOnTrack);
}

void CheckPoint::onStart() {
  if (nextPoint && !isFinishPoint) enableVolume(*nextPoint);
  // Only a start point sets the first target and marker; reachPoint() of the point before sets the
  // later ones.
  if (!isStartPoint) return;
  if (CheckPointController::instance) CheckPointController::instance->targetCheckPoint = target;
  if (LevelsManager* levels = LevelsManager::instance.get()) {
    if (levels->Bot) levels->Bot->setShown(true);
    moveMarker(object(), target);
    if (auto* look = getComponent<Renderer>()) look->setMaterial(levels->greenCheckPointMaterial);
  }
}

void CheckPoint::onTriggerEnter(Collider& other) {
  // The tag keeps other colliders from using up the point, and an AI finish ignores the player
  // too.
  if (!other.object().compareTag("PlayerCollider") || isAIFinishPoint) return;
  if (isFinishPoint) {
    reachFinish();
  } else {
    reachPoint();
  }
  // A pick point's object stays shown and loses only its mesh; any other point is hidden whole.
  // For a finish this comes after its delayed call has been scheduled.
  if (!isPickPoint) {
    object().setShown(false);
  } else if (meshPick) {
    meshPick->setShown(false);
  }
}

void CheckPoint::reachFinish() {
  if (HudMenuManager::instance && HudMenuManager::instance->blackImage) {
    // Restart the fade.
    HudMenuManager::instance->blackImage->setShown(false);
    HudMenuManager::instance->blackImage->setShown(true);
  }
  if (VehicleCamera* camera = engine().system<VehicleKit>().camera()) {
    camera->setCameraEnabled(false);
    chaseViewIfFirstPerson(*camera);
  }
  if (instance) {
    if (load) {
      instance->ShowLoader();
    } else {
      instance->ShowUnLoader();
    }
  }
  // The truck is found by a different tag from the trigger test: the collider that entered carries
  // PlayerCollider, the object to freeze PlayerMain.
  player = Ref<SceneObject>(engine().findWithTag("PlayerMain"));
  if (player) {
    truck_hold::freeze(*player);
    player->setShown(false);
  }
  if (isFreeRoam()) {
    if (meshPick) meshPick->setShown(false);
    // invoke() takes the operation by name, so the string must match the one in reflect().
    invoke("BackOnTrack", 10.0);
  } else {
    invoke("GameComplete", 9.0);
  }
}

// Passes the route on to nextPoint; a point without one only plays the sound.
void CheckPoint::reachPoint() {
  if (nextPoint) {
    enableVolume(*nextPoint);
    // The volume is already on by now. If the component is missing, target and marker stay where
    // they were.
    auto* next = nextPoint->getComponent<CheckPoint>();
    if (!next) {
      engine().log().error(describeComponent(*this) + ": the next point '" + nextPoint->path() +
                           "' has no CheckPoint");
    } else {
      if (CheckPointController::instance) CheckPointController::instance->targetCheckPoint = next->target;
      moveMarker(*nextPoint, next->target);
    }
  }
  if (CheckPointController::instance) CheckPointController::instance->PlayPickSound();
}

void CheckPoint::GameComplete() {
  if (HudMenuManager::instance) HudMenuManager::instance->GameComplete();
}

void CheckPoint::BackOnTrack() {
  if (instance) {
    // load must not change between reachFinish() and here, or the one hidden would not be the one
    // shown.
    if (load) {
      instance->HideLoader();
    } else {
      instance->HideUnLoader();
    }
  }
  if (player) {
    truck_hold::release(*player);
    player->setShown(true);
  }
  if (VehicleCamera* camera = engine().system<VehicleKit>().camera()) {
    camera->setCameraEnabled(true);
    chaseViewIfFirstPerson(*camera);
  }
  if (isFreeRoam()) {
    // Reset before the calls below, so that they run with the amount at zero.
    MConstants::GARBAGE_AMOUNT = 0;
    if (GarbageInfo::instance) GarbageInfo::instance->ShowPickGarbageText();
    // Destroys the drop-off set this point belongs to, at the end of the frame.
    if (FreeModeGarbage::instance) FreeModeGarbage::instance->pickOn();
  }
}

}  // namespace qm
