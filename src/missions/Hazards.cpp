/*
 * Holds the world-side rules that end a level and the objects around them. Vehicle hits on an
 * obstacle and crates touching land or water end in loseLevel, the first after a crash view and a
 * delay, the second at once. The explosion rig acts when its op is called, the fuel trigger hides
 * and restores its pickup on a timer, and the two spawners do their work once in onStart.
 * Collision count, win flag and game mode are shared through the static MConstants, so the count
 * runs across obstacles.
 */
#include "missions/Hazards.h"

#include "frontend/OrbitCameraMenu.h"
#include "level/HudMenuManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "session/MConstants.h"

namespace qm {

namespace {

void loseLevel() {
  // The win flag is cleared before GameOver runs, so anything reading it from there already sees a
  // loss.
  MConstants::isPlayerWin = false;
  if (HudMenuManager::instance) HudMenuManager::instance->GameOver();
}

// The root of the hierarchy an object belongs to.
const SceneObject& rootOf(const SceneObject& o) {
  // A collider may sit on a child of the vehicle while the controller is on the root, so the climb
  // goes on until there is no parent.
  const SceneObject* r = &o;
  while (r->parent()) r = r->parent();
  return *r;
}

}  // namespace

// --- HurdleCollider ------------------------------------------------------------------

void HurdleCollider::reflect(TypeBuilder<HurdleCollider>& t) { t.op("gameOver", &HurdleCollider::gameOver); }

void HurdleCollider::onStart() {
  // Taken before a crash can change it; Blink puts this value back in the second half of its
  // cycle.
  if (auto* renderer = getComponent<MeshRenderer>()) mat = renderer->material;
}

void HurdleCollider::onCollisionEnter(const Collision& collision) {
  if (!collision.collider) return;
  // Only vehicles count: the player's truck, or one the kit drives.
  if (!rootOf(collision.object()).getComponent<VehicleController>() || MConstants::isGameOver) return;
  // The count is static, so hits on different obstacles add up. If maxCollisions were 3, the first
  // two would just be logged and the third would go on to end the level.
  ++MConstants::collisionCount;
  Log& log = engine().log();
  log.info("collide");
  if (MConstants::collisionCount < MConstants::maxCollisions) return;
  log.info("Game over");
  PlayerVehicleSpawner* spawner = PlayerVehicleSpawner::instance;
  // The crash view is optional: without a spawner or its camera the level still ends through the
  // invoke below, with no blinking.
  if (spawner && spawner->killedCam) {
    startRoutine(Blink());
    if (SceneObject* mainCamera = engine().findWithTag("MainCamera")) mainCamera->setShown(false);
    if (auto* orbit = spawner->killedCam->getComponentInChildren<OrbitCameraMenu>(true))
      orbit->target = Ref<SceneObject>(object());
    // Shown after its orbit target is set, so the view starts on this obstacle and not on an
    // earlier target.
    spawner->killedCam->setShown(true);
  }
  // The string is the op name registered in reflect; renaming one means renaming the other. The 2
  // s leave time for the crash view.
  invoke("gameOver", 2.0);
}

Routine HurdleCollider::Blink() {
  // Runs for as long as the obstacle is shown: hiding it stops the routine.
  while (true) {
    auto* renderer = getComponent<MeshRenderer>();
    if (renderer && PlayerVehicleSpawner::instance) renderer->setMaterial(PlayerVehicleSpawner::instance->killedMat);
    co_await waitSeconds(0.5);
    // Looked up again because the component may have gone while the routine was suspended.
    if ((renderer = getComponent<MeshRenderer>())) renderer->setMaterial(mat);
    co_await waitSeconds(0.5);
  }
}

void HurdleCollider::gameOver() { loseLevel(); }

// --- CrateController -----------------------------------------------------------------

void CrateController::onStart() {
  // The crate becomes a root object, so it no longer moves as a child of the truck and can fall
  // off.
  object().setParent(nullptr, true);
  object().setTag("Goods");
}

void CrateController::onCollisionEnter(const Collision& collision) {
  // In free roam a dropped crate costs nothing.
  if (!collision.collider || MConstants::CurrentGameMode == MConstants::GAME_MODES::FREE) return;
  const SceneObject& other = collision.object();
  if (other.compareTag("Land") || other.compareTag("Water")) loseLevel();
}

// --- ExplosionController ------------------------------------------------------------

void ExplosionController::reflect(TypeBuilder<ExplosionController>& t) {
  t.field("partsToDeactive", &ExplosionController::partsToDeactive)
      .field("partsToExplode", &ExplosionController::partsToExplode)
      .field("particle", &ExplosionController::particle)
      .op("Explode", &ExplosionController::Explode);
}

// Thrown parts are detached before anything is hidden, so a piece that hung under one of the
// hidden parts no longer belongs to it. Hiding runs last: an object in both lists ends up hidden.
void ExplosionController::Explode() {
  if (particle) {
    particle->setParent(nullptr, true);
    particle->setShown(true);
  }
  const Vec3 centre = object().position();
  for (auto& part : partsToExplode) {
    if (!part) continue;
    part->setParent(nullptr, true);
    // A part without a rigid body is still detached but gets no push.
    if (auto* body = part->getComponent<RigidBody>())
      body->addExplosionForce(kForce, centre, kRadius, kUpwards, ForceMode::Impulse);
  }
  for (auto& part : partsToDeactive) {
    if (part) part->setShown(false);
  }
}

// --- FuelTrigger ---------------------------------------------------------------------

void FuelTrigger::reflect(TypeBuilder<FuelTrigger>& t) {
  t.field("FuelPoint", &FuelTrigger::FuelPoint).op("ReActive", &FuelTrigger::ReActive);
}

// No tag is checked, so whatever collider enters hides the pickup and schedules its return.
void FuelTrigger::onTriggerEnter(Collider&) {
  if (FuelPoint) FuelPoint->setShown(false);
  invoke("ReActive", kReturnSeconds);
}

void FuelTrigger::ReActive() {
  if (FuelPoint) FuelPoint->setShown(true);
}

// --- spawners --------------------------------------------------------------------------

void HurdleCreator::reflect(TypeBuilder<HurdleCreator>& t) { t.field("eneyVehicle", &HurdleCreator::eneyVehicle); }

void HurdleCreator::onStart() {
  if (eneyVehicle) engine().instantiate(*eneyVehicle, object().position(), object().rotation());
}

void EnemySelfCreater::reflect(TypeBuilder<EnemySelfCreater>& t) {
  t.field("eneyVehicle", &EnemySelfCreater::eneyVehicle).field("waypointsContainer", &EnemySelfCreater::waypointsContainer);
}

void EnemySelfCreater::onStart() {
  // Leaves before the draw, since an empty list has no valid index to pick.
  if (eneyVehicle.empty()) {
    engine().log().warning(describeComponent(*this) + ": no vehicle templates to place");
    return;
  }
  // The upper bound is exclusive: three templates give 0, 1 or 2.
  const auto pick = static_cast<std::size_t>(engine().random().range(0, static_cast<std::int32_t>(eneyVehicle.size())));
  // An unset slot that gets drawn places nothing; there is no second draw.
  if (!eneyVehicle[pick]) return;
  SceneObject& copy = engine().instantiate(*eneyVehicle[pick], object().position() + kUp, object().rotation());
  // The route belongs to the spawner, so it is handed to the copy here. A copy without a driver is
  // still placed, but gets no route.
  if (auto* driver = copy.getComponentInChildren<AIDriver>(true)) driver->route = waypointsContainer;
}

}  // namespace qm
