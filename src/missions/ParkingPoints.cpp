/*
 * Runs one bay of the parking chain. A "PlayerCollider" entering starts the HUD fill, raises the
 * car count, records the reset place and, 0.15 s later, makes the truck's body kinematic.
 * TurnOnNextPoint is the second half: it frees that same truck and hands over to the next bay, so
 * it relies on the playercar stored at entry.
 */
#include "missions/ParkingPoints.h"

#include "level/DirectionalArrow.h"
#include "level/HudMenuManager.h"
#include "missions/CheckPointController.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "session/MConstants.h"

namespace qm {

namespace {

void setHeld(const Ref<SceneObject>& car, bool held) {
  if (!car) return;
  // The stored object is the collider's, so the rigid body is searched for up the hierarchy.
  if (auto* body = car->getComponentInParent<RigidBody>()) body->setKinematic(held);
}
}  // namespace

void ParkingPoints::reflect(TypeBuilder<ParkingPoints>& t) {
  t.field("isPickPoint", &ParkingPoints::isPickPoint)
      .field("target", &ParkingPoints::target)
      .field("isResetPoint", &ParkingPoints::isResetPoint)
      .field("pickMesh", &ParkingPoints::pickMesh)
      .field("NextPoint", &ParkingPoints::NextPoint)
      .field("CurrentCamera", &ParkingPoints::CurrentCamera)
      .op("TurnOnNextPoint", &ParkingPoints::TurnOnNextPoint)
      .op("FreezPlayerVehicle", &ParkingPoints::FreezPlayerVehicle);
}

void ParkingPoints::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("PlayerCollider")) return;
  HudMenuManager* hud = HudMenuManager::instance.get();
  CheckPointController* points = CheckPointController::instance.get();
  // A fill already running is left alone, so neither the sound nor the bar starts over; the count
  // and reset place below are updated regardless.
  if (hud && !hud->Fill) {
    if (points) points->PlayPickSound();
    if (hud->fillImage) {
      hud->fillImage->setFillAmount(0);
      hud->fillImage->object().setShown(true);
    }
    hud->Fill = true;
  }
  ++MConstants::CarCount;
  if (hud && hud->carCountText) hud->carCountText->text = std::to_string(MConstants::CarCount);
  if (points) {
    points->resetPoint = target;
    points->currentPoint = Ref<SceneObject>(object());
  }
  // Stored before the delayed call, which has no argument and reads the truck from here.
  playercar = Ref<SceneObject>(other.object());
  // The truck keeps its motion for 0.15 s before it is held.
  invoke("FreezPlayerVehicle", 0.15);
}

void ParkingPoints::FreezPlayerVehicle() { setHeld(playercar, true); }

void ParkingPoints::TurnOnNextPoint() {
  setHeld(playercar, false);
  if (pickMesh) pickMesh->setShown(false);
  if (NextPoint) NextPoint->setShown(true);
  if (CurrentCamera) CurrentCamera->setShown(false);
  // On the last bay NextPoint is unset, which also clears the arrow's target.
  if (DirectionalArrow::instance) DirectionalArrow::instance->target = NextPoint;
}

}  // namespace qm
