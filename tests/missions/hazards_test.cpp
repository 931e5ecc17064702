// Hazards and pickups: the obstacle crash with its view and timeline, the truck's
// water, parking-damage, fuel and contact rules, cargo crates, the explosion rig,
// fuel pickups and the spawners.

#include "frontend/OrbitCameraMenu.h"
#include "level/HudMenuManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "missions/CrateController.h"
#include "missions/EnemySelfCreater.h"
#include "missions/ExplosionController.h"
#include "missions/FuelTrigger.h"
#include "missions/HurdleCollider.h"
#include "missions/HurdleCreator.h"
#include "missions/truck/TruckRules.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/trigger_probe.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "platform/vehicle/waypoint_route.h"
#include "session/MConstants.h"
#include "tests/support/fixture.h"
#include "tests/support/gameplay_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace qm::test {
namespace {

using Mode = MConstants::GAME_MODES;

// Runs frames of `dt` until the game clock has moved `seconds` on, whatever the
// time scale (frames of 0.3 s keep a paused clock's runs short).
void runGame(Engine& e, double seconds, double dt = 1.0 / 60.0) {
  // One game second at scale 0.001 takes 1000 real seconds: about 3,334 frames of 0.3 s, where
  // frames of 1/60 s would need 60,000. The scale is read once, on entry, so set it before the
  // call.
  runSeconds(e, seconds, e.timeScale() < 1 ? 0.3 : dt);
}

// The hazard yard (tests/data/scenes/HazardYard.json) with the spawned test truck.
class Yard : public GameplayScene {
 protected:
  void start(Mode mode, int level = 1) {
    // Tests change statics such as isPlayerWin after this call, and look up scene objects only
    // then, because the scene they belong to is built here.
    startScene("HazardYard", mode, level);
    ASSERT_TRUE(PlayerVehicleSpawner::instance && PlayerVehicleSpawner::instance->player);
  }
  SceneObject& truck() { return spawnedTruck(); }
  VehicleController& vehicle() { return vehicleOf(truck()); }
  void driveTo(const std::string& target) {
    truck().getComponent<AIDriver>()->followTargets({Ref<SceneObject>(objectAt(*engine, target))});
  }
  bool levelEnded() { return objectAt(*engine, "LevelEnd").shownSelf(); }
  HurdleCollider& obstacle() { return *objectAt(*engine, "Obstacle").getComponent<HurdleCollider>(); }
  std::string obstacleMaterial() { return objectAt(*engine, "Obstacle").getComponent<MeshRenderer>()->material; }
  // A collision as the obstacle hears it from the truck's body.
  Collision fromTruck() {
    // Only the collider and the body are filled in. The collider sits on the child Body while the
    // rigid body sits on the truck itself, so the two come from different objects. Handing this to
    // onCollisionEnter tests the obstacle's reaction without a drive.
    Collision c;
    c.collider = objectAt(*engine, "PhysTruck/Body").getComponent<Collider>();
    c.rigidbody = truck().getComponent<RigidBody>();
    return c;
  }
  std::string damageLabel() { return objectAt(*engine, "HUD/Damage").getComponent<Text>()->text; }
  float fuel() { return objectAt(*engine, "HUD/Fuel").getComponent<Image>()->fillAmount(); }

};

// --- obstacles --------------------------------------------------------------------------

class ObstacleCrash : public Yard, public ::testing::WithParamInterface<double> {};

TEST_P(ObstacleCrash, DrivingIntoItShowsTheCrashViewBlinksAndEndsTheLevelTwoSecondsLater) {
  start(Mode::LEVEL, 1);
  // Set to the opposite of the expected result, so that the final check proves the crash cleared
  // it.
  MConstants::isPlayerWin = true;
  driveTo("Targets/A");
  ASSERT_TRUE(runUntil(*engine, 20, [] { return MConstants::collisionCount > 0; }));
  // Every later moment is measured from here on the game clock. The hit is noticed by polling
  // between frames, so it may be up to a frame old, which the 0.05 s margins below absorb.
  const double hit = engine->time();
  // The truck would bounce back into it and start further blinks; hold it.
  truck().getComponent<RigidBody>()->setKinematic(true);
  // From here on the blink and the delayed end must follow game time. At 0.001 a timer on the real
  // clock would be through both before the first sample at +0.45 s.
  engine->setTimeScale(GetParam());
  EXPECT_EQ(MConstants::collisionCount, 1);
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "collide"));
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "Game over"));
  EXPECT_FALSE(objectAt(*engine, "MainCamera").shownSelf());
  EXPECT_TRUE(objectAt(*engine, "KilledCam").shownSelf());
  EXPECT_EQ(objectAt(*engine, "KilledCam").getComponent<OrbitCameraMenu>()->target.get(), &objectAt(*engine, "Obstacle"));
  EXPECT_EQ(obstacleMaterial(), "Blink");

  // The blink: crash material for 0.5 s, own material for 0.5 s, over again.
  struct Point {
    double at;
    const char* material;
  };
  // The samples stand 0.05 s to either side of the switches at 0.5 s and 1.0 s, and just after the
  // one at 1.5 s, so a blink with a wrong period or a wrong first material fails at one of them.
  for (const Point p : {Point{0.45, "Blink"}, Point{0.55, "Concrete"}, Point{0.95, "Concrete"}, Point{1.05, "Blink"},
                        Point{1.55, "Concrete"}}) {
    // The remaining time is worked out afresh from the hit, so frames that overshoot one sample do
    // not push the next ones later.
    runGame(*engine, hit + p.at - engine->time());
    EXPECT_EQ(obstacleMaterial(), p.material) << "at +" << p.at << " s";
  }
  // 1.95 s and 2.05 s bracket the two-second delay: the end may come neither early nor late by
  // more than 0.05 s.
  runGame(*engine, hit + 1.95 - engine->time());
  EXPECT_FALSE(levelEnded());
  EXPECT_FALSE(MConstants::isGameOver);
  runGame(*engine, hit + 2.05 - engine->time());
  EXPECT_TRUE(levelEnded());
  EXPECT_TRUE(MConstants::isGameOver);
  EXPECT_FALSE(MConstants::isPlayerWin);
  EXPECT_EQ(MConstants::DemageCount, 0);  // an obstacle is no parking damage
}

INSTANTIATE_TEST_SUITE_P(TimeScales, ObstacleCrash, ::testing::Values(1.0, 0.001));

TEST_F(Yard, ASecondContactBeforeTheEndStartsASecondBlinkAndASecondGameOver) {
  start(Mode::LEVEL, 1);
  // Other components may have routines running already, so the blinks are counted as a difference
  // from this number.
  const std::size_t routinesBefore = engine->routineCount();
  obstacle().onCollisionEnter(fromTruck());
  EXPECT_EQ(engine->routineCount(), routinesBefore + 1);
  // With the first contact at 0 s and the second at 1 s, the two calls fall due at 2 s and 3 s.
  // The checks come at 2.05 s, after the first, and at 3.05 s, after the second.
  runGame(*engine, 1.0);
  obstacle().onCollisionEnter(fromTruck());
  EXPECT_EQ(engine->routineCount(), routinesBefore + 2);
  EXPECT_EQ(MConstants::collisionCount, 2);  // never reset
  runGame(*engine, 1.05);
  EXPECT_TRUE(MConstants::isGameOver);
  MConstants::isPlayerWin = true;  // only the second scheduled call can clear it now
  runGame(*engine, 1.0);
  EXPECT_FALSE(MConstants::isPlayerWin);
  // The level is over: further contacts are not counted.
  obstacle().onCollisionEnter(fromTruck());
  EXPECT_EQ(MConstants::collisionCount, 2);
}

TEST_F(Yard, WithoutACrashCameraTheObstacleStillEndsTheLevelWithoutBlinking) {
  start(Mode::LEVEL, 1);
  // Cleared after start, which sets up the spawner, and before the contact, which is when the
  // obstacle needs the camera. Without it the main camera stays on and no blink starts, but the
  // delayed end is still scheduled.
  PlayerVehicleSpawner::instance->killedCam.reset();
  obstacle().onCollisionEnter(fromTruck());
  EXPECT_EQ(obstacleMaterial(), "Concrete");
  EXPECT_TRUE(objectAt(*engine, "MainCamera").shownSelf());
  runGame(*engine, 2.05);
  EXPECT_TRUE(levelEnded());
}

TEST_F(Yard, ABodyWithoutAVehicleControllerTouchesTheObstacleWithoutEffect) {
  start(Mode::LEVEL, 1);
  SceneObject& box = engine->createObject("Crate");
  // The box is dropped from above at the obstacle, so this contact comes from the physics and not
  // from a direct call.
  box.setPosition({0, 5, 30});
  box.addComponent<RigidBody>();
  box.addComponent<BoxCollider>();
  runGame(*engine, 2.0);
  // The probe proves that the box did touch the obstacle. Without this check the zero counts below
  // would also pass if it had missed.
  EXPECT_GE(objectAt(*engine, "Obstacle").getComponent<TriggerProbe>()->collisions, 1);
  EXPECT_EQ(MConstants::collisionCount, 0);
  EXPECT_FALSE(engine->log().contains("collide"));
  EXPECT_FALSE(obstacle().isScheduled("gameOver"));
  // The contact came within the first 2 s, so an end two seconds later would be due by 4 s; this
  // run goes on to 4.5 s.
  runGame(*engine, 2.5);
  EXPECT_FALSE(levelEnded());
}

// --- the truck's rules -------------------------------------------------------------------

TEST_F(Yard, DrivingIntoWaterLosesTheLevelInEveryMode) {
  for (Mode mode : {Mode::LEVEL, Mode::FREE}) {
    // The scene is started again for each mode, so the truck sets off from its starting place and
    // the end screen of the previous round is gone.
    start(mode, 2);
    MConstants::isPlayerWin = true;
    driveTo("Targets/B");
    // The mode number is printed on failure because both modes share this line.
    EXPECT_TRUE(runUntil(*engine, 15, [&] { return levelEnded(); })) << static_cast<int>(mode);
    EXPECT_LT(truck().position().z, 40.0f);  // at the pond, not past it
    EXPECT_FALSE(MConstants::isPlayerWin);
    EXPECT_TRUE(MConstants::isGameOver);
    EXPECT_EQ(MConstants::DemageCount, 0);
  }
}

TEST_F(Yard, AParkingRunCountsHurdleHitsFiveSecondsApartAndEndsOnTheFourth) {
  start(Mode::TRUCK_PARKING);
  auto* sound = objectAt(*engine, "Session/Sound").getComponent<AudioSource>();
  driveTo("Targets/C");
  std::vector<double> counted;
  ASSERT_TRUE(runUntil(*engine, 60, [&] {
    // Notes the time whenever the count has passed the number of entries, so a hit is entered once
    // however many frames the count then stays the same.
    if (MConstants::DemageCount > static_cast<int>(counted.size())) counted.push_back(engine->time());
    return levelEnded();
  }));
  // Must be fatal, or the spacing loop would go on to compare a wrong set of times. Five hurdles
  // are met but four hits count, as the second falls within the waiting time of the first.
  ASSERT_EQ(counted.size(), 4u);
  // The comparison is strict: a hit at exactly kHitSpacing after the last counted one would not be
  // enough.
  for (std::size_t i = 1; i < counted.size(); ++i) EXPECT_GT(counted[i] - counted[i - 1], TruckRules::kHitSpacing);
  // The first two hurdles are 20 m apart: the second comes too soon to count.
  EXPECT_GT(truck().position().z, 230.0f);  // at the fifth hurdle
  EXPECT_EQ(damageLabel(), "4 / 4");
  EXPECT_EQ(engine->device().vibrations, 5);  // one per hit, one more at the end
  EXPECT_EQ(sound->oneShotClips(), std::vector<std::string>(4, "crash_hit"));
  EXPECT_FALSE(MConstants::isPlayerWin);
  EXPECT_TRUE(MConstants::isGameOver);
}

// The hurdle and fuel rules in isolation: the timeline of counted hits on the game
// clock (also under the pause menu's scale), and where they apply.
struct HitCase {
  const char* name;
  Mode mode;
  double gap;        // game seconds between the two hits
  double timeScale;  // while waiting
  bool gameOver;     // the level already ended before the first hit
  int counted;
};

// Each case makes two hits by direct calls, so the gap between them is exact and does not depend
// on how the truck drives.
class HurdleHits : public Yard, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HurdleHits, CountOnlyMoreThanFiveGameSecondsApart) {
  const HitCase& c = GetParam();
  start(c.mode);
  runGame(*engine, 0.5);
  // Set after start and right before the first hit, so in the ended case it is this flag, and not
  // the spacing, that keeps both hits from counting.
  MConstants::isGameOver = c.gameOver;
  VehicleKit& kit = engine->system<VehicleKit>();
  Collider& hurdle = *objectAt(*engine, "Hurdles/H1").getComponent<Collider>();
  // The rules are run directly on the hurdle's collider, wherever the truck stands. The first hit
  // counts half a second into the run, so the five-second wait applies only between hits.
  kit.runTriggerRules(vehicle(), hurdle, VehicleTriggerPhase::Enter);
  kit.runTriggerRules(vehicle(), hurdle, VehicleTriggerPhase::Stay);  // staying is no new hit
  // Slowed only for the wait. Four game seconds at 0.001 are 4,000 real seconds, so a rule that
  // measured real time would count the second hit and fail the case that expects 1.
  engine->setTimeScale(c.timeScale);
  runGame(*engine, c.gap);
  kit.runTriggerRules(vehicle(), hurdle, VehicleTriggerPhase::Enter);
  EXPECT_EQ(MConstants::DemageCount, c.counted);
  // The label must agree with the count even when no hit was counted, as in "0 / 4".
  EXPECT_EQ(damageLabel(), std::to_string(c.counted) + " / 4");
}

// Four and six seconds lie on either side of the five-second spacing. The case names become part
// of the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HurdleHits,
                         ::testing::Values(HitCase{"FourSecondsApart", Mode::TRUCK_PARKING, 4, 1, false, 1},
                                           HitCase{"SixSecondsApart", Mode::TRUCK_PARKING, 6, 1, false, 2},
                                           HitCase{"FourPausedSecondsApart", Mode::TRUCK_PARKING, 4, 0.001, false, 1},
                                           HitCase{"SixPausedSecondsApart", Mode::TRUCK_PARKING, 6, 0.001, false, 2},
                                           HitCase{"AfterTheLevelEnded", Mode::TRUCK_PARKING, 6, 1, true, 0},
                                           HitCase{"OutsideParking", Mode::LEVEL, 6, 1, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Yard, FuelAddsSevenHundredthsOnlyInParkingAndTheGaugeStopsAtFull) {
  struct Case {
    Mode mode;
    float before;
    float after;
  };
  // 0.5 + 0.07 gives 0.57, while 0.96 + 0.07 would give 1.03 and is held at 1.0. In LEVEL mode the
  // same contact leaves the gauge at 0.5.
  for (const Case c : {Case{Mode::TRUCK_PARKING, 0.5f, 0.57f}, Case{Mode::TRUCK_PARKING, 0.96f, 1.0f},
                       Case{Mode::LEVEL, 0.5f, 0.5f}}) {
    start(c.mode);
    // Set after start, since each case loads the scene, and its HUD, anew.
    objectAt(*engine, "HUD/Fuel").getComponent<Image>()->setFillAmount(c.before);
    engine->system<VehicleKit>().runTriggerRules(vehicle(), *objectAt(*engine, "FuelStop/FuelPoint").getComponent<Collider>(),
                                                 VehicleTriggerPhase::Enter);
    EXPECT_NEAR(fuel(), c.after, 1e-6f) << static_cast<int>(c.mode) << " " << c.before;
  }
}

TEST_F(Yard, DrivingThroughAFuelPickupFillsOnceAndHidesItForFiveSeconds) {
  start(Mode::TRUCK_PARKING);
  SceneObject& point = objectAt(*engine, "FuelStop/FuelPoint");
  driveTo("Targets/C");
  // The pickup hiding its point is the sign that it was taken; the time noted next is the start of
  // the five seconds.
  ASSERT_TRUE(runUntil(*engine, 10, [&] { return !point.shownSelf(); }));
  const double taken = engine->time();
  // The extra second lets the rest of the truck pass through. A second fill would show as 0.64
  // instead of 0.57.
  runGame(*engine, 1.0);
  EXPECT_NEAR(fuel(), 0.57f, 1e-6f);  // the truck's several colliders fill it once
  // Counted from the pickup, not from the check above, so this looks at 4.9 s and the next step at
  // about 5.2 s.
  runGame(*engine, taken + 4.9 - engine->time());
  EXPECT_FALSE(point.shownSelf());
  runGame(*engine, 0.3);
  EXPECT_TRUE(point.shownSelf());
}

TEST_F(Yard, FuelPickupReturnsAfterFiveGameSecondsAlsoWhenPaused) {
  for (double scale : {1.0, 0.001}) {
    start(Mode::TRUCK_PARKING);
    auto* pickup = objectAt(*engine, "FuelStop").getComponent<FuelTrigger>();
    // Called directly, so the timer starts at a known moment. The time scale is lowered only
    // afterwards, so the wait must follow the clock as it changes speed.
    pickup->onTriggerEnter(*objectAt(*engine, "PhysTruck/Body").getComponent<Collider>());
    engine->setTimeScale(scale);
    // At scale 0.001 these 4.9 game seconds are 4,900 real ones, so a timer on real time would
    // have brought the pickup back long before.
    runGame(*engine, 4.9);
    EXPECT_FALSE(pickup->FuelPoint->shownSelf()) << scale;
    runGame(*engine, 0.2);
    EXPECT_TRUE(pickup->FuelPoint->shownSelf()) << scale;
  }
}

// A truck driving into a wall: cargo makes no crash at all, bricks no shake.
struct ContactCase {
  const char* tag;
  bool sound;
  bool sparks;
  bool shake;
};

class ContactRules : public Yard, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(ContactRules, ShapeTheTrucksCrashResponse) {
  const ContactCase& c = GetParam();
  start(Mode::LEVEL, 3);
  // Added after start, because the wall has to stand in the scene that start has loaded. It
  // crosses the way to Targets/D, and its tag is set before the truck arrives.
  SceneObject& wall = engine->createObject("Wall");
  wall.setTag(c.tag);
  wall.setPosition({-40, 2, 25});
  wall.addComponent<BoxCollider>().setSize({8, 4, 1});
  driveTo("Targets/D");
  auto* camera = engine->system<VehicleKit>().camera();
  float shake = 0;
  ASSERT_TRUE(runUntil(*engine, 15, [&] {
    // The highest value over all frames is kept, so a shake that has already faded when the crash
    // is noticed still counts.
    shake = std::max(shake, camera->shakeAmount());
    // crashCount rises for Goods too, since this wait has to end in every case. The tag decides
    // only what the crash lets the player hear and see.
    return vehicle().crashCount() > 0;
  }));
  // One more frame is sampled, so that a shake reaching the camera only after the crash was
  // counted is not missed.
  engine->frame(1.0 / 60.0);
  shake = std::max(shake, camera->shakeAmount());
  // The list of played clips is empty exactly when no sound is expected, hence the negation.
  EXPECT_EQ(objectAt(*engine, "PhysTruck/CrashSound").getComponent<AudioSource>()->oneShotClips().empty(), !c.sound);
  EXPECT_EQ(objectAt(*engine, "PhysTruck/Sparks").getComponent<ParticleSystem>()->isPlaying(), c.sparks);
  EXPECT_EQ(shake > 0, c.shake);
}

// Untagged is the plain wall with the full response; the other two show which parts a tag takes
// away.
INSTANTIATE_TEST_SUITE_P(Tags, ContactRules,
                         ::testing::Values(ContactCase{"Untagged", true, true, true}, ContactCase{"Goods", false, false, false},
                                           ContactCase{"Bricks", true, true, false}),
                         [](const auto& info) { return std::string(info.param.tag); });

// --- crates -------------------------------------------------------------------------------

TEST(Crates, ACrateThatFallsOffLosesTheLevelOutsideFreeRoam) {
  struct Case {
    Mode mode;
    const char* crate;
    bool lost;
  };
  // Land and water both lose in LEVEL. The parking row shows that the rule is not tied to that one
  // mode, the FREE rows that it is off there, and the last row that an untagged surface does not
  // count as a fall.
  for (const Case c : {Case{Mode::LEVEL, "Truck/OnLand", true}, Case{Mode::LEVEL, "Truck/OnWater", true},
                       Case{Mode::TRUCK_PARKING, "Truck/OnLand", true}, Case{Mode::FREE, "Truck/OnLand", false},
                       Case{Mode::FREE, "Truck/OnWater", false}, Case{Mode::LEVEL, "Truck/OnStone", false}}) {
    // The statics outlive each engine, so they are reset first and the mode is then set before the
    // scene loads; a reset after it would wipe the mode.
    resetStatics();
    MConstants::CurrentGameMode = c.mode;
    MConstants::isPlayerWin = true;
    auto engine = makeEngine();
    // Each crate starts at y = 3 above its own slab, whose top lies at y = 0: land at x = 0, water
    // at x = 40, untagged rock at x = -40. All three are hidden, so only the one under test falls.
    loadScene(*engine, R"({"objects": [
      {"name": "Ground", "tag": "Land", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "size": [20, 2, 20]}]},
      {"name": "Lake", "tag": "Water", "position": [40, -1, 0], "components": [{"type": "BoxCollider", "size": [20, 2, 20]}]},
      {"name": "Rock", "position": [-40, -1, 0], "components": [{"type": "BoxCollider", "size": [20, 2, 20]}]},
      {"name": "Truck", "position": [0, 3, 0], "children": [
        {"name": "OnLand", "shown": false, "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}, {"type": "CrateController"}]},
        {"name": "OnWater", "shown": false, "position": [40, 0, 0], "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}, {"type": "CrateController"}]},
        {"name": "OnStone", "shown": false, "position": [-40, 0, 0], "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}, {"type": "CrateController"}]}]},
      {"name": "HUD", "components": [{"type": "HudMenuManager", "gameOverMenu": "LevelEnd"}]},
      {"name": "LevelEnd", "shown": false}
    ]})");
    SceneObject& crate = objectAt(*engine, c.crate);
    // Showing the crate is what sets it loose: by the next frame it has left the truck and carries
    // the Goods tag.
    crate.setShown(true);
    engine->frame(1.0 / 60.0);
    EXPECT_EQ(crate.parent(), nullptr);
    EXPECT_EQ(crate.tag(), "Goods");
    runSeconds(*engine, 2.0);
    EXPECT_EQ(objectAt(*engine, "LevelEnd").shownSelf(), c.lost) << c.crate << " mode " << static_cast<int>(c.mode);
    EXPECT_EQ(MConstants::isPlayerWin, !c.lost);
  }
  resetStatics();
}

// --- the explosion rig ----------------------------------------------------------------------

TEST(Explosion, ThrowsItsPartsAwayHidesTheOthersAndShowsTheEffect) {
  auto engine = makeEngine();
  // Gravity is off for both bodies, so any speed they have afterwards comes from the blast alone.
  loadScene(*engine, R"({"objects": [
    {"name": "Rig", "position": [0, 0, 0], "components": [{"type": "ExplosionController",
      "partsToDeactive": ["Rig/Wall"], "partsToExplode": ["Rig/Near", "Rig/Far"], "particle": "Rig/Boom"}],
     "children": [
      {"name": "Wall"},
      {"name": "Boom", "shown": false, "components": [{"type": "ParticleSystem"}]},
      {"name": "Near", "position": [5, 0, 0], "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider"}]},
      {"name": "Far", "position": [0, 0, 60], "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider"}]}]}
  ]})");
  engine->frame(1.0 / 60.0);
  SceneObject& rig = objectAt(*engine, "Rig");
  // Both parts are fetched before the blast, because they lose their parent in it and are then no
  // longer found under Rig.
  SceneObject& near = objectAt(*engine, "Rig/Near");
  SceneObject& far = objectAt(*engine, "Rig/Far");
  rig.getComponent<ExplosionController>()->Explode();
  EXPECT_EQ(near.parent(), nullptr);
  EXPECT_EQ(far.parent(), nullptr);
  // Looked up without the Rig prefix, unlike Wall below, which stays a child of the rig.
  SceneObject* boom = engine->find("Boom");
  ASSERT_NE(boom, nullptr);
  EXPECT_TRUE(boom->shown());
  EXPECT_FALSE(engine->find("Rig/Wall")->shownSelf());
  // A push shows in the velocity only after a physics step, so frames are run before it is read.
  runFrames(*engine, 2);
  const Vec3 v = near.getComponent<RigidBody>()->velocity();
  // From 20 m below the centre to the part at x = 5 the distance is about 20.6 m, so roughly 0.24
  // of the push goes sideways and 0.97 upwards. The far part is about 63 m from that point.
  EXPECT_GT(v.x, 1.0f);  // out from the rig
  EXPECT_GT(v.y, 1.0f);  // and up: the push comes from 20 m below the centre
  EXPECT_NEAR(glm::length(far.getComponent<RigidBody>()->velocity()), 0.0f, 1e-4f);  // beyond the radius
}

// --- spawners -----------------------------------------------------------------------------

TEST(Spawners, HurdleCreatorPlacesItsCopyWhereItStands) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Spot", "position": [5, 0, 7], "rotation": [0, 90, 0], "components": [{"type": "HurdleCreator", "eneyVehicle": {"template": "TestBin"}}]}
  ]})");
  runFrames(*engine, 2);
  SceneObject* copy = engine->findNamed("TestBin");
  ASSERT_NE(copy, nullptr);
  // The spot has a position and a turn of its own, neither of them zero, so a copy left at the
  // origin or unturned would fail.
  EXPECT_NEAR(glm::distance(copy->position(), Vec3(5, 0, 7)), 0.0f, 1e-4f);
  EXPECT_NEAR(copy->eulerAngles().y, 90.0f, 0.01f);
}

TEST(Spawners, EnemySelfCreaterDrawsATemplateAndSendsItAlongTheRoute) {
  std::set<std::string> drawn;
  // The seeds are fixed, so the draws are the same on every run. With even odds, twelve draws
  // would miss one of the two templates in about 1 case in 2,048.
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    auto engine = makeEngine(seed);
    loadScene(*engine, R"({"objects": [
      {"name": "Route", "components": [{"type": "WaypointRoute"}], "children": [{"name": "P1", "position": [0, 0, 50]}]},
      {"name": "Spot", "position": [5, 0, 7], "components": [{"type": "EnemySelfCreater",
        "eneyVehicle": [{"template": "PhysAICar"}, {"template": "PhysTruck"}], "waypointsContainer": "Route"}]}
    ]})");
    engine->frame(1.0 / 60.0);
    // Reset for each seed, so a driver found in an earlier engine cannot hide a spawn that failed
    // in this one.
    AIDriver* driver = nullptr;
    for (const char* name : {"PhysAICar", "PhysTruck"}) {
      if (SceneObject* o = engine->findNamed(name)) {
        drawn.insert(name);
        // The vehicle appears one unit above the spot, at y = 1, whereas HurdleCreator puts its
        // copy exactly on it.
        EXPECT_NEAR(glm::distance(o->position(), Vec3(5, 1, 7)), 0.0f, 1e-3f);
        driver = o->getComponent<AIDriver>();
      }
    }
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->route.get(), objectAt(*engine, "Route").getComponent<WaypointRoute>());
  }
  // Both names must have come up; a spawner that kept taking the same entry would leave the set
  // with one.
  EXPECT_EQ(drawn, (std::set<std::string>{"PhysAICar", "PhysTruck"}));
}

}  // namespace
}  // namespace qm::test
