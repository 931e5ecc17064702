/*
 * Takes a truck through a pick-up stop. The trigger callbacks keep isReady and fill the HUD ring;
 * onUpdate sees the full ring and calls fire, which freezes and hides the truck and starts the
 * cut-scene. In the same update it schedules Method, which ends the cut-scene and shows the truck
 * again, then hands over to BackOnTrack to return camera and control. In free roam fire adds the
 * load and BackOnTrack compares it with the total.
 */
#include "missions/PickPassengers.h"

#include "level/HudMenuManager.h"
#include "missions/CheckPoint.h"
#include "missions/FreeModeGarbage.h"
#include "missions/GarbageAmount.h"
#include "missions/GarbageInfo.h"
#include "missions/GoodsBehaviourController.h"
#include "missions/PassengersSitting.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/MConstants.h"

namespace qm {

namespace {
bool isFreeRoam() { return MConstants::CurrentGameMode == MConstants::GAME_MODES::FREE; }
// Takes the HUD field to read as a member pointer and yields null when the HUD or that field is
// unset, so callers need one test.
SceneObject* hudObject(Ref<SceneObject> HudMenuManager::*member) {
  HudMenuManager* hud = HudMenuManager::instance.get();
  return hud && (hud->*member) ? (hud->*member).get() : nullptr;
}
}  // namespace

void PickPassengers::reflect(TypeBuilder<PickPassengers>& t) {
  t.field("parkPosition", &PickPassengers::parkPosition)
      .field("passenger", &PickPassengers::passenger)
      .field("hidePassengar", &PickPassengers::hidePassengar)
      .field("innerCam", &PickPassengers::innerCam)
      .field("GoodsToHide", &PickPassengers::GoodsToHide)
      .field("GoodsToShow", &PickPassengers::GoodsToShow)
      .field("load", &PickPassengers::load)
      .field("instance", &PickPassengers::instance)
      .field("check", &PickPassengers::check)
      .field("isReady", &PickPassengers::isReady)
      .field("camChanged", &PickPassengers::camChanged)
      .op("Method", &PickPassengers::Method)
      .op("BackOnTrack", &PickPassengers::BackOnTrack);
}

// Searches just for what is still empty; onUpdate calls it again, so a truck or camera that
// appears after onStart is still found.
void PickPassengers::findPlayerAndCamera() {
  if (!player) player = Ref<SceneObject>(engine().findWithTag("PlayerMain"));
  if (!mainCam) mainCam = Ref<qm::Camera>(mainCamera(engine()));
}

void PickPassengers::setInnerCamera(bool on) {
  if (!innerCam) return;
  if (auto* camera = innerCam->getComponentInChildren<qm::Camera>(true)) camera->setEnabled(on);
}

void PickPassengers::showCutScene(bool on) {
  if (!instance) return;
  if (load) {
    on ? instance->ShowLoader() : instance->HideLoader();
  } else {
    on ? instance->ShowUnLoader() : instance->HideUnLoader();
  }
}

void PickPassengers::onStart() {
  MConstants::isPassengerPicked = false;
  findPlayerAndCamera();
  // The ring is more than display: onUpdate reads its fill, so without it the stop does not fire.
  if (SceneObject* progress = hudObject(&HudMenuManager::pickProgress))
    pickRadial = Ref<Image>(progress->getComponentInChildren<Image>(true));
  check = false;
  checkForPassengerSit = false;
  setInnerCamera(false);
  if (hidePassengar) {
    for (auto& figure : passenger) {
      if (figure) figure->object().setShown(false);
    }
  }
}

// An exit can be missed while disabled. A count left above zero would make the next entry look
// like a second collider and be ignored.
void PickPassengers::onDisable() {
  inside_ = 0;
  isReady = false;
}

void PickPassengers::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("PlayerCollider")) return;
  // Further colliders of the same truck are counted but must not set the ring back to empty.
  if (inside_++ > 0) return;
  isReady = true;
  if (pickRadial) {
    pickRadial->setFillAmount(0);
    pickRadial->object().setShown(true);
  }
  if (SceneObject* progress = hudObject(&HudMenuManager::pickProgress)) progress->setShown(true);
}

void PickPassengers::onTriggerStay(Collider& other) {
  if (!other.object().compareTag("PlayerCollider")) return;
  isReady = true;
  if (!pickRadial) return;
  pickRadial->object().setShown(true);
  // Several colliders report in one step with the same time; without this test two of them would
  // double the fill rate.
  if (lastFillStep_ == engine().time()) return;  // once per physics step
  lastFillStep_ = engine().time();
  constexpr float kStep = 0.02f;
  // Adds about 0.053 a step: 18 steps give 0.96 and the 19th passes the 0.99 that onUpdate waits
  // for, about 0.38 s at 0.02 s a step.
  pickRadial->setFillAmount(pickRadial->fillAmount() + (kStep / 1.5f) * 4.0f);
}

void PickPassengers::onTriggerExit(Collider& other) {
  if (!other.object().compareTag("PlayerCollider")) return;
  // With two colliders inside, the first exit leaves 1 and returns; the second reaches 0 and
  // empties the ring. The test for > 0 keeps the count from going negative.
  if (inside_ > 0 && --inside_ > 0) return;
  isReady = false;
  if (pickRadial) {
    pickRadial->object().setShown(false);
    pickRadial->setFillAmount(0);
  }
}

void PickPassengers::onUpdate(float) {
  if (!isReady) return;
  findPlayerAndCamera();
  // check keeps a ring that stays full from firing the stop again.
  if (pickRadial && pickRadial->fillAmount() > 0.99f && !check) fire();
  // fire has just set this flag, so the 13 s wait starts in the same update; clearing it keeps the
  // call from being scheduled twice.
  if (checkForPassengerSit) {
    invoke("Method", 13.0);
    checkForPassengerSit = false;
  }
}

void PickPassengers::fire() {
  // The upper bound is exclusive, so 320 to 479 is added. It happens before the cut-scene, so the
  // total is ready for BackOnTrack.
  if (isFreeRoam()) MConstants::GARBAGE_AMOUNT += engine().random().range(320, 480);
  VehicleCamera* camera = engine().system<VehicleKit>().camera();
  if (camera && camera->isFirstPerson()) {
    camera->resetView();
    // Remembered so that BackOnTrack changes the view back only if this stop changed it.
    camChanged = true;
  }
  // The marker and the volume go: the stop cannot fire again.
  if (auto* volume = getComponent<Collider>()) volume->setEnabled(false);
  if (auto* marker = getComponent<MeshRenderer>()) marker->setEnabled(false);
  if (pickRadial) pickRadial->object().setShown(false);
  if (player) truck_hold::freeze(*player);
  if (SceneObject* fade = hudObject(&HudMenuManager::blackImage)) fade->setShown(true);
  if (player) player->setShown(false);
  showCutScene(true);
  if (GoodsToHide) GoodsToHide->setShown(false);
  if (mainCam) mainCam->setEnabled(false);
  setInnerCamera(true);
  check = true;
  checkForPassengerSit = true;
}

void PickPassengers::Method() {
  if (SceneObject* fade = hudObject(&HudMenuManager::blackImage)) {
    // The image is already on since fire, so showing it alone would change nothing; hiding it
    // first makes it appear afresh.
    fade->setShown(false);
    fade->setShown(true);
  }
  // Queued, not called directly: the rest of this method, which shows the truck, runs before
  // control is given back.
  invoke("BackOnTrack", 0.0);
  showCutScene(false);
  if (isFreeRoam() && GarbageAmount::instance) GarbageAmount::instance->ShowLoad();
  MConstants::startGarbagePick = false;
  if (GoodsToShow) GoodsToShow->setShown(true);
  if (player) player->setShown(true);
}

void PickPassengers::BackOnTrack() {
  if (mainCam) mainCam->setEnabled(true);
  VehicleCamera* camera = engine().system<VehicleKit>().camera();
  // Clearing the flag makes the view step forward once for the one reset in fire.
  if (camera && camChanged) {
    camChanged = false;
    camera->nextView();
  }
  setInnerCamera(false);
  if (player) truck_hold::release(*player);
  MConstants::isPassengerPicked = true;
  // Random loads seldom hit the total exactly, hence >=. With a total of 1000, loads of 400, 400
  // and 350 trigger it at 1150.
  if (isFreeRoam() && MConstants::GARBAGE_AMOUNT >= MConstants::GARBAGE_TOTAL) {
    if (GarbageInfo::instance) GarbageInfo::instance->ShowThrowGarbageText();
    // Destroys the bin-stop set this stop belongs to, at the end of the frame.
    if (FreeModeGarbage::instance) FreeModeGarbage::instance->dropOn();
    // The excess is dropped too: the next round starts from 0, not from the 150 left over in that
    // example.
    MConstants::GARBAGE_AMOUNT = 0;
  }
}

}  // namespace qm
