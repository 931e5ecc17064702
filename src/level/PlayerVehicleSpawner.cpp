/*
 * Places the player's truck when the scene starts and hands it to the follower, camera, driving
 * controls and minimap; later it handles the parking drag, the reset and the back key. Spawn picks
 * a start by game mode, creates the truck and keeps it in player. In parking, one random number r
 * decides the start, the level number and the arrow's target, so the three must stay together.
 * Spawn relies on LevelsManager::instance, which is set in onCreate and so before this onStart.
 */
#include "level/PlayerVehicleSpawner.h"

#include "level/DirectionalArrow.h"
#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "level/PauseMenuManager.h"
#include "missions/CheckPointController.h"
#include "missions/FreeModeSpawnpoint.h"
#include "missions/GarbageAmount.h"
#include "monetisation/AdsManager.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_target.h"
#include "platform/vehicle/minimap.h"
#include "platform/vehicle/vehicle_camera.h"
#include "session/PlayerDataController.h"

namespace qm {

using Mode = MConstants::GAME_MODES;

void PlayerVehicleSpawner::reflect(TypeBuilder<PlayerVehicleSpawner>& t) {
  t.field("selectableVehicles", &PlayerVehicleSpawner::selectableVehicles)
      .field("selectedCarIndex", &PlayerVehicleSpawner::selectedCarIndex)
      .field("PlayerFollower", &PlayerVehicleSpawner::PlayerFollower)
      .field("PauseMenu", &PlayerVehicleSpawner::PauseMenu)
      .field("killedCam", &PlayerVehicleSpawner::killedCam)
      .field("killedMat", &PlayerVehicleSpawner::killedMat)
      .field("miniMap", &PlayerVehicleSpawner::miniMap)
      .op("Spawn", &PlayerVehicleSpawner::Spawn)
      .op("ResetCar", &PlayerVehicleSpawner::ResetCar)
      .op("PauseGame", &PlayerVehicleSpawner::PauseGame)
      .op("SetArrowTarget", &PlayerVehicleSpawner::SetArrowTarget);
}

void PlayerVehicleSpawner::onStart() {
  // The profile counts vehicles from 1, so vehicle 3 is index 2. Without a profile the configured
  // index stays.
  if (PlayerDataController::Instance)
    selectedCarIndex = PlayerDataController::Instance->playerData.CurrentSelectedVehicle - 1;
  Spawn();
  if (AdsManager::instance) {
    AdsManager::instance->RequestBanner();
    AdsManager::instance->setPosition(true);
  }
  if (AdsManager::instance) AdsManager::instance->RequestInterstitial();
}

void PlayerVehicleSpawner::Spawn() {
  MConstants::startGarbagePick = false;
  LevelsManager* levels = LevelsManager::instance.get();
  Log& log = engine().log();
  const Mode mode = MConstants::CurrentGameMode;

  SceneObject* starts = levels && levels->freeModeSpawnPoint ? levels->freeModeSpawnPoint.get() : nullptr;
  const std::int32_t n = starts ? static_cast<std::int32_t>(starts->childCount()) : 0;
  const std::int32_t r = engine().random().range(1, n);  // child 0 is never drawn
  // Must come before LevelsManager::Current() below, which looks up the level by this number.
  if (mode == Mode::TRUCK_PARKING) MConstants::CurrentLevelNumber = r;

  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  if (mode != Mode::FREE) {
    if (Level* level = LevelsManager::Current(); level && level->LastKnownPosition) {
      position = level->LastKnownPosition->position();
      rotation = level->LastKnownPosition->rotation();
      level->LastKnownPosition->setShown(false);
    }
    if (GarbageAmount::instance && GarbageAmount::instance->garbage) GarbageAmount::instance->garbage->setShown(false);
  } else {
    if (GarbageAmount::instance && GarbageAmount::instance->garbage) GarbageAmount::instance->garbage->setShown(true);
    if (levels && !levels->FreeLevelsPoints.empty()) {
      const auto& point = levels->FreeLevelsPoints[static_cast<std::size_t>(
          engine().random().range(0, static_cast<std::int32_t>(levels->FreeLevelsPoints.size())))];
      // An empty entry leaves the position at zero, and the camera's place is used further down.
      if (point) {
        position = point->position();
        rotation = point->rotation();
      }
    }
  }
  if (mode == Mode::TRUCK_PARKING) {
    // With five starts r is 1 to 4. With none or one, no value passes, and the truck keeps the
    // position found above.
    if (r >= 1 && r < n) {
      SceneObject& start = starts->child(static_cast<std::size_t>(r));
      position = start.position();
      rotation = start.rotation();
      if (auto* sp = start.getComponent<FreeModeSpawnpoint>(); sp && sp->parkingpoint) sp->parkingpoint->setShown(true);
    } else {
      log.error(describeComponent(*this) + ": the parking scene needs at least two start points");
    }
  }

  VehicleKit& kit = engine().system<VehicleKit>();
  VehicleCamera* camera = kit.camera();
  // Zero stands for "no start found", so the truck appears where the camera is. A real start must
  // therefore not sit exactly at the origin.
  if (position == Vec3(0, 0, 0) && camera) {
    position = camera->object().position();
    rotation = camera->object().rotation();
  }

  // Leaves before anything is connected: player stays unset, and onFixedUpdate then has nothing to
  // act on.
  if (selectedCarIndex < 0 || selectedCarIndex >= static_cast<std::int32_t>(selectableVehicles.size()) ||
      !selectableVehicles[static_cast<std::size_t>(selectedCarIndex)]) {
    log.error(describeComponent(*this) + ": no truck " + std::to_string(selectedCarIndex + 1) + " to spawn (" +
              std::to_string(selectableVehicles.size()) + " configured)");
    return;
  }
  // The truck appears one unit above its start and drops onto the ground, so it doesn't begin
  // inside it.
  SceneObject& truck = engine().instantiate(*selectableVehicles[static_cast<std::size_t>(selectedCarIndex)],
                                            position + Vec3(0, 1, 0), rotation);
  player = Ref<SceneObject>(truck);

  if (PlayerFollower) {
    PlayerFollower->setTarget(player);
    PlayerFollower->setEnabled(true);
  }
  VehicleController* vehicle = truck.getComponentInChildren<VehicleController>(true);
  // Parking begins in gear 0 and out of neutral, with the gearbox set to semi-automatic.
  if (vehicle && mode == Mode::TRUCK_PARKING) {
    vehicle->semiAutomaticGear = true;
    vehicle->changeGear(0);
    vehicle->neutralGear = false;
  }
  SetArrowTarget(r);
  if (vehicle) {
    vehicle->allowDrivingInput = true;
    if (mode == Mode::TRUCK_PARKING) vehicle->maxSpeed = 80;
  }
  if (camera) {
    camera->follow(vehicle);
    // The parking mode has no first-person view.
    camera->allowFirstPerson = mode != Mode::TRUCK_PARKING;
  }
  // Has to follow the instantiate call, since the new truck doesn't exist for the controls before
  // it.
  if (DrivingControls* controls = kit.controls()) controls->collectVehicles();
  // A minimap set in the scene wins; the search is only for when none is set.
  Minimap* map = miniMap ? miniMap.get() : engine().findObjectOfType<Minimap>(true);
  if (map) map->setTarget(player);
}

void PlayerVehicleSpawner::SetArrowTarget(std::int32_t r) {
  if (MConstants::CurrentGameMode != Mode::TRUCK_PARKING) return;
  // The arrow is set half a second later, and everything is looked up again at that moment,
  // because the manager, the starts or the arrow may be absent by then. Only r is carried over, by
  // value.
  schedule(0.5, [this, r] {
    LevelsManager* levels = LevelsManager::instance.get();
    if (!levels || !levels->freeModeSpawnPoint || !DirectionalArrow::instance) return;
    SceneObject& starts = *levels->freeModeSpawnPoint;
    if (r < 0 || r >= static_cast<std::int32_t>(starts.childCount())) return;
    if (auto* sp = starts.child(static_cast<std::size_t>(r)).getComponent<FreeModeSpawnpoint>())
      DirectionalArrow::instance->target = sp->parkingpoint;
  }, "SetArrowTarget");
}

void PlayerVehicleSpawner::onFixedUpdate(float) {
  // Parking: the truck stops quickly when the player lets go of the gas.
  if (MConstants::CurrentGameMode != Mode::TRUCK_PARKING || !MConstants::isGameStarted || !player) return;
  VehicleController* vehicle = player->getComponentInChildren<VehicleController>(true);
  RigidBody* body = vehicle ? vehicle->rigidBody() : nullptr;
  // The drag with no gas is 100 times the one with gas. The test is for exactly zero, so even a
  // light touch on the gas frees the truck.
  if (body) body->setDrag(vehicle->throttleInput() == 0.0f ? 5.0f : 0.05f);
}

void PlayerVehicleSpawner::ResetCar() {
  CheckPointController* points = CheckPointController::instance.get();
  // Without a reset point nothing happens at all, and the free-roam ad count below doesn't move
  // either.
  if (!points || !points->resetPoint) return;
  VehicleKit& kit = engine().system<VehicleKit>();
  // The truck to reset is the one the camera follows, not the player reference.
  VehicleController* vehicle = kit.camera() && kit.camera()->target ? kit.camera()->target.get() : nullptr;
  if (vehicle) {
    // The controller may sit on a different object from the rigid body. The body's object is the
    // one to move, or the physics would stay behind.
    SceneObject& truck = vehicle->rigidBody() ? vehicle->rigidBody()->object() : vehicle->object();
    if (RigidBody* body = vehicle->rigidBody()) {
      // Stopped first, so the truck doesn't leave the reset point with the speed and spin it had.
      body->setVelocity({0, 0, 0});
      body->setAngularVelocity({0, 0, 0});
    }
    truck.setRotation(points->resetPoint->rotation());
    // Three units of height keep it clear of the ground; it falls the rest of the way.
    truck.setPosition(points->resetPoint->position() + Vec3(0, 3, 0));
  }
  if (MConstants::CurrentGameMode == Mode::FREE) {
    ++countAd;
    // Resets 2, 4, 6 and so on ask for an ad, and the pause menu opens only if that call returns
    // true.
    if (countAd % 2 == 0 && AdsManager::instance && AdsManager::instance->ShowPlacementAdForReset()) PauseGame();
  }
}

void PlayerVehicleSpawner::PauseGame() {
  // Showing the menu is enough: its own onEnable slows the clock and mutes the sound.
  if (PauseMenu) PauseMenu->setShown(true);
}

void PlayerVehicleSpawner::onUpdate(float) {
  // The back key works the pause menu: it opens it during the level and resumes
  // from it, as its resume button does. Once the level has ended, or while the
  // next scene loads behind the loading cover, it does nothing here.
  if (!PauseMenu || !engine().input().wentDown(Key::Escape)) return;
  const HudMenuManager* hud = HudMenuManager::instance.get();
  if (hud && hud->loading && hud->loading->shown()) return;
  if (PauseMenu->shown()) {
    if (auto* menu = PauseMenu->getComponent<PauseMenuManager>()) {
      // Resume also restores the clock and the volume; hiding the object alone would leave the
      // game slowed and silent.
      menu->Resume();
    } else {
      PauseMenu->setShown(false);
    }
    return;
  }
  if (!MConstants::isGameOver) PauseGame();
}

}  // namespace qm
