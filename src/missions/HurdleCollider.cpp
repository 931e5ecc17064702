/*
 * Counts vehicle hits on an obstacle and ends the level once the shared limit is reached. The hit
 * that reaches it starts the blinking, swaps the main camera for the crash camera, and schedules
 * gameOver by name 2 s later. The count lives in MConstants, so hits on other obstacles add to it.
 */
#include "missions/HurdleCollider.h"

#include "frontend/OrbitCameraMenu.h"
#include "level/HudMenuManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"
#include "session/MConstants.h"

namespace qm {

namespace {

// The root of the hierarchy an object belongs to.
const SceneObject& rootOf(const SceneObject& o) {
  // Climbs from the collider's object to the top, where the vehicle controller is looked for.
  const SceneObject* r = &o;
  while (r->parent()) r = r->parent();
  return *r;
}
}  // namespace

void HurdleCollider::reflect(TypeBuilder<HurdleCollider>& t) { t.op("gameOver", &HurdleCollider::gameOver); }

void HurdleCollider::onStart() {
  // Must be read before Blink first swaps materials, as it is what the obstacle returns to.
  if (auto* renderer = getComponent<MeshRenderer>()) mat = renderer->material;
}

void HurdleCollider::onCollisionEnter(const Collision& collision) {
  if (!collision.collider) return;
  // Only vehicles count: the player's truck, or one the kit drives.
  if (!rootOf(collision.object()).getComponent<VehicleController>() || MConstants::isGameOver) return;
  ++MConstants::collisionCount;
  Log& log = engine().log();
  log.info("collide");
  // With a limit of 2, for example, the first hit stops here and the second carries on.
  if (MConstants::collisionCount < MConstants::maxCollisions) return;
  log.info("Game over");
  PlayerVehicleSpawner* spawner = PlayerVehicleSpawner::instance.get();
  if (spawner && spawner->killedCam) {
    startRoutine(Blink());
    if (SceneObject* mainCamera = engine().findWithTag("MainCamera")) mainCamera->setShown(false);
    // The orbit is aimed at this obstacle before its camera is shown.
    if (auto* orbit = spawner->killedCam->getComponentInChildren<OrbitCameraMenu>(true))
      orbit->target = Ref<SceneObject>(object());
    spawner->killedCam->setShown(true);
  }
  // Outside the camera block, so the level ends even without a crash camera.
  invoke("gameOver", 2.0);
}

Routine HurdleCollider::Blink() {
  // Runs for as long as the obstacle is shown: hiding it stops the routine.
  while (true) {
    auto* renderer = getComponent<MeshRenderer>();
    if (renderer && PlayerVehicleSpawner::instance) renderer->setMaterial(PlayerVehicleSpawner::instance->killedMat);
    co_await waitSeconds(0.5);
    // Fetched anew because the renderer may have gone during the wait.
    if ((renderer = getComponent<MeshRenderer>())) renderer->setMaterial(mat);
    co_await waitSeconds(0.5);
  }
}

void HurdleCollider::gameOver() { HudMenuManager::LoseLevel(); }

}  // namespace qm
