/*
 * Runs the display during a level and carries the level to its end. onCreate clears the flags and
 * counters in MConstants, onUpdate moves the truck-parking gauges, and GameComplete, LoseLevel or
 * an empty fuel gauge settle isPlayerWin before GameOver runs. GameOver does not judge the result;
 * it raises isGameOver, informs LevelRuns and shows the menu whose onEnable reads those flags.
 * Static callers such as LoseLevel find the live display through instance.
 */
#include "level/HudMenuManager.h"

#include "level/LevelRuns.h"
#include "level/LevelsManager.h"
#include "missions/CheckPointController.h"
#include "missions/ParkingPoints.h"
#include "missions/truck/TruckRules.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/MConstants.h"

namespace qm {

using Mode = MConstants::GAME_MODES;

void HudMenuManager::Register() {
  // The sensitivity is shared by the class and not held per component, so it is registered as a
  // static field with its own reset to 1.
  Registry::global().addStatic("HudMenuManager").field("sensitivity", &sensitivity).reset([] { sensitivity = 1; });
}

void HudMenuManager::reflect(TypeBuilder<HudMenuManager>& t) {
  t.field("gameOverMenu", &HudMenuManager::gameOverMenu)
      .field("wrongWay", &HudMenuManager::wrongWay)
      .field("LapCompleteGo", &HudMenuManager::LapCompleteGo)
      .field("lapText", &HudMenuManager::lapText)
      .field("posText", &HudMenuManager::posText)
      .field("parkingProgress", &HudMenuManager::parkingProgress)
      .field("pickProgress", &HudMenuManager::pickProgress)
      .field("loading", &HudMenuManager::loading)
      .field("blackImage", &HudMenuManager::blackImage)
      .field("fireWorks", &HudMenuManager::fireWorks)
      .field("fillImage", &HudMenuManager::fillImage)
      .field("Fill", &HudMenuManager::Fill)
      .field("damageCountText", &HudMenuManager::damageCountText)
      .field("DemageCount", &HudMenuManager::DemageCount)
      .field("FuelImage", &HudMenuManager::FuelImage)
      .field("Fuelbg", &HudMenuManager::Fuelbg)
      .field("CarCount", &HudMenuManager::CarCount)
      .field("carCountText", &HudMenuManager::carCountText)
      .op("GameOver", &HudMenuManager::GameOver)
      .op("GameComplete", &HudMenuManager::GameComplete)
      .op("FreezVehicle", &HudMenuManager::FreezVehicle)
      .op("WrongWay", &HudMenuManager::WrongWay)
      .op("RightWay", &HudMenuManager::RightWay)
      .op("LapComplete", &HudMenuManager::LapComplete)
      .op("LapCompleteRemove", &HudMenuManager::LapCompleteRemove)
      .op("updatePos", &HudMenuManager::updatePos);
}

void HudMenuManager::onCreate() {
  instance = this;
  // The truck's water, parking-damage, fuel and cargo-contact rules (once per engine).
  TruckRules::install(engine());
  MConstants::isGameOver = false;
  MConstants::isPassengerMissed = false;
  updatePos(1);
  const bool parking = MConstants::CurrentGameMode == Mode::TRUCK_PARKING;
  // Pointers to the members avoid copying the references, and a gauge that is not assigned is
  // passed over. Outside TRUCK_PARKING all four are hidden.
  for (Ref<Image>* gauge : {&DemageCount, &FuelImage, &Fuelbg, &CarCount}) {
    if (*gauge) (*gauge)->object().setShown(parking);
  }
  MConstants::DemageCount = 0;
  MConstants::CarCount = 0;
  if (damageCountText) damageCountText->text = "0 / 4";
  if (carCountText) carCountText->text = "0";
}

void HudMenuManager::onDestroy() {
  // Cleared only if it still points here, so a newer display that has already taken the place is
  // not lost.
  if (instance == this) instance = nullptr;
  LevelRuns::sceneEnded();
}

void HudMenuManager::onUpdate(float dt) {
  // The settings' orbit sensitivity reaches the vehicle camera's horizontal drag.
  if (VehicleCamera* camera = engine().system<VehicleKit>().camera()) camera->orbitSensitivity = sensitivity;
  // Stands before the mode check because runs are followed in every mode, not just in truck
  // parking.
  LevelRuns::frame(engine());
  if (MConstants::CurrentGameMode != Mode::TRUCK_PARKING || !MConstants::isGameStarted) return;
  if (FuelImage) {
    // A full gauge lasts 200 s of driving.
    FuelImage->setFillAmount(FuelImage->fillAmount() - 0.005f * dt);
    // The exact comparisons here and below depend on the fill amount stopping at precisely 0 and
    // 1.
    if (FuelImage->fillAmount() == 0.0f) {
      MConstants::isPlayerWin = false;
      GameOver();
    }
  }
  if (Fill && fillImage) {
    // 1.25 s from empty to full.
    fillImage->setFillAmount(fillImage->fillAmount() + 0.8f * dt);
    if (fillImage->fillAmount() == 1.0f) {
      // Cleared before the bay is told to go on, so that one full gauge advances one point.
      Fill = false;
      fillImage->object().setShown(false);
      if (CheckPointController::instance && CheckPointController::instance->currentPoint) {
        if (auto* bay = CheckPointController::instance->currentPoint->getComponent<ParkingPoints>())
          bay->TurnOnNextPoint();
      }
    }
  }
}

void HudMenuManager::disableLevelAudio() {
  if (Level* level = LevelsManager::Current()) {
    if (auto* audio = level->object().getComponent<AudioSource>()) audio->setEnabled(false);
  }
}

void HudMenuManager::GameComplete() {
  Level* level = LevelsManager::Current();
  // Finishing a pick-up level without the pick-up counts as a loss. isPassengerMissed then selects
  // the matching text on the level-end screen.
  if (!MConstants::isPassengerPicked && level && level->isPickUpLevel) {
    MConstants::isPlayerWin = false;
    MConstants::isPassengerMissed = true;
  } else {
    MConstants::isPlayerWin = true;
  }
  if (parkingProgress) parkingProgress->setShown(false);
  if (LevelsManager::instance && LevelsManager::instance->pickSound) LevelsManager::instance->pickSound->setShown(false);
  disableLevelAudio();
  if (fireWorks) fireWorks->setShown(true);
  // The truck stops after one second and the menu follows after two, which leaves the fireworks in
  // view. isGameOver stays false until then.
  invoke("FreezVehicle", 1.0);
  invoke("GameOver", 2.0);
}

// The loss is recorded even when no display exists; only the ending sequence needs one.
void HudMenuManager::LoseLevel() {
  MConstants::isPlayerWin = false;
  if (instance) instance->GameOver();
}

void HudMenuManager::GameOver() {
  MConstants::isGameOver = true;
  // Must come before the menu is shown, because the menu asks LevelRuns for the end times as soon
  // as it is enabled.
  LevelRuns::levelEnded(engine());
  disableLevelAudio();
  if (VehicleController* truck = engine().system<VehicleKit>().lastVehicle()) truck->killEngine();
  // Showing a screen that is already shown runs nothing again.
  if (gameOverMenu) gameOverMenu->setShown(true);
  invoke("FreezVehicle", 1.0);
}

void HudMenuManager::FreezVehicle() {
  SceneObject* truck = engine().findWithTag("PlayerMain");
  if (!truck) return;
  // A kinematic body no longer answers to forces, so the truck stays where it is. Repeating the
  // call, as GameComplete followed by GameOver does, changes nothing.
  if (auto* body = truck->getComponent<RigidBody>()) body->setKinematic(true);
}

void HudMenuManager::WrongWay() {
  if (wrongWay) wrongWay->setShown(true);
}

void HudMenuManager::RightWay() {
  if (wrongWay) wrongWay->setShown(false);
}

void HudMenuManager::LapComplete() {
  if (LapCompleteGo) LapCompleteGo->setShown(true);
  // The level-end screen may call the removal earlier; the delayed call then merely hides it
  // again.
  invoke("LapCompleteRemove", 2.0);
}

void HudMenuManager::LapCompleteRemove() {
  if (LapCompleteGo) LapCompleteGo->setShown(false);
}

// The field size is fixed in the text: position 2 reads "2/6 Pos" on each assigned label.
void HudMenuManager::updatePos(std::int32_t position) {
  for (auto& label : posText) {
    if (label) label->text = std::to_string(position) + "/6 Pos";
  }
}

}  // namespace qm
