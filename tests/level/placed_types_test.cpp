// The game's small companions as the generated gameplay scenes place them, each
// doing its job there: the depot's parked trucks set out by their spawners, the
// start ribbon the truck breaks through, the rivals' pennants that stand only
// when the rivals race, the lift cabin swinging in the wind, the level end's
// two-page rating prompt, and the trucks' wheel smoke as they pull away.

#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "missions/HurdleCreator.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/audio/audio_source.h"
#include "platform/render/particle_system.h"
#include "platform/ui/button.h"
#include "platform/vehicle/wheel_collider.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using Mode = MConstants::GAME_MODES;

class PlacedTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStatics();
    EngineConfig cfg;
    cfg.contentDir = contentDir();
    cfg.dataDir = freshDataDir();
    engine = std::make_unique<Engine>(cfg);
  }
  void TearDown() override {
    engine.reset();
    resetStatics();
  }
  void start(Mode mode, std::int32_t level, const std::string& scene) {
    MConstants::CurrentGameMode = mode;
    MConstants::CurrentLevelNumber = level;
    ASSERT_EQ(engine->loadSceneNow(scene), "");
    runFrames(*engine, 2);
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(PlacedTypes, TheDepotsSpawnersSetOutTheParkedTrucksWhereTheyStand) {
  start(Mode::TRUCK_PARKING, 1, MConstants::PradoParking);
  const std::vector<HurdleCreator*> spawners = engine->findObjectsOfType<HurdleCreator>();
  ASSERT_FALSE(spawners.empty());
  std::size_t found = 0;
  for (HurdleCreator* h : spawners) {
    const Vec3 at = h->object().position();
    bool here = false;
    for (const auto& root : engine->roots()) {
      if (root->name() != "ParkedTruck") continue;
      here = here || glm::length(root->position() - at) < 0.01f;
    }
    found += here ? 1 : 0;
    EXPECT_TRUE(here) << h->object().path();
  }
  EXPECT_EQ(found, spawners.size());
  // Each stands as a solid the size of a truck.
  for (const auto& root : engine->roots()) {
    if (root->name() != "ParkedTruck") continue;
    auto* box = root->getComponentInChildren<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isTrigger());
  }
}

TEST_F(PlacedTypes, TheStartRibbonGoesWhenTheTruckFirstTouchesIt) {
  start(Mode::LEVEL, 1, MConstants::OffCityEnv);
  SceneObject& ribbon = objectAt(*engine, "Levels/L1/Ribbon");
  EXPECT_TRUE(ribbon.shown());
  ASSERT_TRUE(PlayerVehicleSpawner::instance && PlayerVehicleSpawner::instance->player);
  SceneObject& truck = *PlayerVehicleSpawner::instance->player;
  RigidBody* body = truck.getComponentInChildren<RigidBody>();
  ASSERT_NE(body, nullptr);
  runFrames(*engine, 30);
  EXPECT_TRUE(ribbon.shown());  // standing at the start, short of it
  // Put the truck on the ribbon's line, as driving up to it does.
  body->setKinematic(true);
  truck.setPosition(ribbon.position() - Vec3(0, 0.5, 0));
  runFrames(*engine, 5);
  EXPECT_FALSE(ribbon.shown());
}

TEST_F(PlacedTypes, TheRivalsPennantsStandOnlyWhenTheRivalsRace) {
  start(Mode::LEVEL, 5, MConstants::OffCityEnv);  // no profile owner: the rivals race
  EXPECT_TRUE(objectAt(*engine, "Levels/L5/RivalPennants").shown());
  engine->keepAcrossLoads(engine->instantiate(engine->templateAsset("PlayerDataController")));
  ASSERT_TRUE(PlayerDataController::Instance);
  start(Mode::LEVEL, 5, MConstants::OffCityEnv);  // a player's profile: raced alone
  EXPECT_FALSE(objectAt(*engine, "Levels/L5/RivalPennants").shown());
  EXPECT_FALSE(objectAt(*engine, "Levels/L5/Rival1").shown());
}

TEST_F(PlacedTypes, TheLiftCabinSwingsInTheWind) {
  for (const auto& [level, scene] : {std::pair{2, MConstants::MountainEnv6}, std::pair{1, MConstants::MountainEnv}}) {
    SCOPED_TRACE(scene);
    start(Mode::MOUNTAIN_LEVELS, level, scene);
    SceneObject& cabin = objectAt(*engine, "World/Scenery/LiftPylon/Cabin");
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 120; ++i) {
      runFrames(*engine, 3);
      const float z = cabin.localEulerAngles().z;
      const float signedZ = z > 180 ? z - 360 : z;
      lowest = std::min(lowest, signedZ);
      highest = std::max(highest, signedZ);
    }
    EXPECT_LT(lowest, -5.0f);
    EXPECT_GT(highest, 5.0f);
    EXPECT_LE(highest, 7.01f);
  }
}

TEST_F(PlacedTypes, TheLevelEndsRatingPromptAsksFirstThenOffersTheStore) {
  engine->keepAcrossLoads(engine->instantiate(engine->templateAsset("PlayerDataController")));
  ASSERT_TRUE(PlayerDataController::Instance);
  start(Mode::LEVEL, 1, MConstants::OffCityEnv);
  objectAt(*engine, "Game/UI/LevelEnd").setShown(true);  // the level end, won
  runFrames(*engine, 1);
  const std::string prompt = "Game/UI/LevelEnd/RateUs";
  auto click = [&](const std::string& button) {
    ASSERT_TRUE(objectAt(*engine, prompt + "/" + button).getComponent<Button>()->click()) << button;
    runFrames(*engine, 1);
  };
  for (const char* last : {"Store/Later", "Store/Never"}) {
    SCOPED_TRACE(last);
    objectAt(*engine, prompt).setShown(true);  // as the level end shows it
    runFrames(*engine, 1);
    EXPECT_TRUE(objectAt(*engine, prompt + "/Ask").shown());
    EXPECT_FALSE(objectAt(*engine, prompt + "/Store").shown());
    click("Ask/Yes");
    EXPECT_FALSE(objectAt(*engine, prompt + "/Ask").shown());
    EXPECT_TRUE(objectAt(*engine, prompt + "/Store").shown());
    click(last);
    EXPECT_FALSE(objectAt(*engine, prompt).shown());
    // Later may ask again; never ends the prompt for good.
    EXPECT_EQ(PlayerDataController::Instance->playerData.isRateUSDone, std::string(last) == "Store/Never");
  }
}

// Shown (spawned, or back from a cut-scene), a truck's wheels smoke for 1.2 s and
// its pull-away squeal starts 0.2 s in.
TEST_F(PlacedTypes, ATruckShownAgainSmokesAtItsWheelsForAMoment) {
  start(Mode::LEVEL, 1, MConstants::OffCityEnv);
  ASSERT_TRUE(PlayerVehicleSpawner::instance && PlayerVehicleSpawner::instance->player);
  SceneObject& truck = *PlayerVehicleSpawner::instance->player;
  const auto wheels = truck.getComponentsInChildren<WheelCollider>(true);
  ASSERT_FALSE(wheels.empty());
  auto smoking = [&] {
    std::size_t n = 0;
    for (WheelCollider* w : wheels) {
      auto* p = w->object().getComponentInChildren<ParticleSystem>(true);
      n += p && p->emission ? 1 : 0;
    }
    return n;
  };
  AudioSource* squeal = objectAt(*engine, truck.path() + "/PullAwaySound").getComponent<AudioSource>();
  runSeconds(*engine, 2.0);
  EXPECT_EQ(smoking(), 0u);
  truck.setShown(false);
  runFrames(*engine, 2);
  truck.setShown(true);
  runSeconds(*engine, 0.5);
  EXPECT_EQ(smoking(), wheels.size());
  EXPECT_TRUE(squeal->isPlaying());
  runSeconds(*engine, 1.0);
  EXPECT_EQ(smoking(), 0u);
}

}  // namespace
}  // namespace qm::test
