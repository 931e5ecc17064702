/*
 * Builds and takes apart the world of one gameplay test. startScene prepares the statics and the
 * optional profile owner before it loads the scene, and the accessors then read from that engine
 * or through the static instances of the running game, so they need a started scene. A missing
 * truck, controller or profile is recorded as a test failure and then thrown, because a returned
 * reference has no empty value.
 */
#include "tests/support/gameplay_fixture.h"

#include "level/PlayerVehicleSpawner.h"
#include "platform/ui/text.h"
#include "platform/vehicle/vehicle_controller.h"
#include "session/PlayerDataController.h"

namespace qm::test {

void GameplayScene::startScene(const std::string& scene, const Setup& setup) {
  // The reset comes before the mode and level are set, as it would wipe both.
  resetStatics();
  MConstants::CurrentGameMode = setup.mode;
  MConstants::CurrentLevelNumber = setup.level;
  engine = makeEngine(setup.seed);
  if (setup.profile) {
    SceneObject& owner = engine->instantiate(engine->templateAsset("TestProfileOwner"));
    engine->keepAcrossLoads(owner);
    // A failed ASSERT leaves only startScene; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(PlayerDataController::Instance) << "the template TestProfileOwner made no profile owner";
    setup.profile(PlayerDataController::Instance->playerData);
    PlayerDataController::Instance->Save();
  }
  if (setup.beforeLoad) setup.beforeLoad(*engine);
  ASSERT_EQ(engine->loadSceneNow(scene), "");
  engine->frame(1.0 / 60.0);
}

void GameplayScene::TearDown() {
  // The engine goes first, so whatever its destruction writes to the statics is reset too.
  engine.reset();
  resetStatics();
}

SceneObject& GameplayScene::spawnedTruck() {
  if (!PlayerVehicleSpawner::instance || !PlayerVehicleSpawner::instance->player) {
    ADD_FAILURE() << "the scene has no spawned truck";
    throw std::logic_error("no spawned truck");
  }
  return *PlayerVehicleSpawner::instance->player;
}

VehicleController& GameplayScene::vehicleOf(SceneObject& truck) {
  auto* v = truck.getComponent<VehicleController>();
  if (!v) {
    ADD_FAILURE() << truck.path() << " has no VehicleController";
    throw std::logic_error("no vehicle controller");
  }
  return *v;
}

std::string GameplayScene::text(const std::string& path) {
  const Text* t = objectAt(*engine, path).getComponent<Text>();
  if (!t) ADD_FAILURE() << path << " has no Text";
  return t ? t->text : std::string();
}

bool GameplayScene::shown(const std::string& path) { return objectAt(*engine, path).shown(); }

PlayerDataSerializeable& GameplayScene::profile() {
  if (!PlayerDataController::Instance) {
    ADD_FAILURE() << "there is no profile owner";
    throw std::logic_error("no profile owner");
  }
  return PlayerDataController::Instance->playerData;
}

}  // namespace qm::test
