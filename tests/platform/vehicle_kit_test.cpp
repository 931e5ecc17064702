// The vehicle kit on the test truck: the kinematic switch on a moving truck,
// trigger and contact rules through the kit's hooks, the crash response, wheel
// contacts, AI drivers and opponents, the camera, the on-screen controls, skid
// marks, the follower and minimap, and repeatability.

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/trigger_probe.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/vehicle/ai_brake_zone.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/ai_opponent.h"
#include "platform/vehicle/driving_button.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_target.h"
#include "platform/vehicle/hood_view_handler.h"
#include "platform/vehicle/minimap.h"
#include "platform/vehicle/skid_marks.h"
#include "platform/vehicle/steering_wheel_control.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "platform/vehicle/vehicle_spawn_point.h"
#include "platform/vehicle/waypoint_reverse.h"
#include "platform/vehicle/waypoint_route.h"
#include "platform/vehicle/waypoint_stop.h"
#include "platform/vehicle/wheel_collider.h"
#include "tests/support/fixture.h"
#include "tests/support/test_components.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using ::testing::ElementsAre;

// Notes the camera's first-person calls in the journal.
class HoodLog : public HoodViewHandler {
 public:
  void showHoodView() override { journal().push_back("hood.show"); }
  void hideHoodView() override { journal().push_back("hood.hide"); }
  static void reflect(TypeBuilder<HoodLog>&) {}
};

class Kit : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry::global().add<HoodLog>("HoodLog");
    journal().clear();
    resetStatics();
    engine = makeEngine();
    ASSERT_EQ(engine->loadSceneNow("PhysFlat"), "");
    engine->frame(kPhysicsStep);
  }
  void TearDown() override { resetStatics(); }
  // Spawns the test truck at the spawn point (handed to the camera) and lets it settle.
  VehicleController& spawnTruck() {
    objectAt(*engine, "Spawn").getComponent<VehicleSpawnPoint>()->spawnTemplate(
        Ref<SceneObject>(const_cast<SceneObject*>(&engine->templateAsset("PhysTruck"))));
    steps(60);
    return *truck().getComponent<VehicleController>();
  }
  SceneObject& truck() { return objectAt(*engine, "PhysTruck"); }
  RigidBody& body() { return *truck().getComponent<RigidBody>(); }
  VehicleCamera& camera() { return *objectAt(*engine, "MainCamera").getComponent<VehicleCamera>(); }
  void steps(int n) { runFrames(*engine, n, kPhysicsStep); }
  SceneObject& addWall(Vec3 at, const std::string& tag) {
    SceneObject& wall = engine->createObject("Wall");
    wall.setTag(tag);
    wall.setPosition(at);
    wall.addComponent<BoxCollider>().setSize(Vec3(12, 4, 1));
    return wall;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(Kit, KinematicSwitchStopsADrivingTruckDeadAndReleasingItLetsItDriveOn) {
  VehicleController& v = spawnTruck();
  engine->input().press(Key::W);
  steps(200);
  ASSERT_GT(v.speed(), 20);
  body().setKinematic(true);
  steps(1);
  const Vec3 held = truck().position();
  steps(100);
  EXPECT_EQ(truck().position(), held);
  EXPECT_EQ(body().velocity(), Vec3(0));
  body().setKinematic(false);
  steps(100);
  EXPECT_GT(truck().position().z, held.z + 2);
  EXPECT_GT(v.speed(), 5);
}

TEST_F(Kit, TriggerRulesSeeTheTruckEnterAndLeaveOnceHoweverManyOfItsCollidersDo) {
  VehicleController& v = spawnTruck();
  int enters = 0, stays = 0, exits = 0;
  std::vector<std::string> others;
  auto& kit = engine->system<VehicleKit>();
  const int id = kit.addTriggerRule([&](VehicleController& who, Collider& other, VehicleTriggerPhase phase) {
    EXPECT_EQ(&who, &v);
    if (phase == VehicleTriggerPhase::Enter) ++enters, others.push_back(other.object().name());
    if (phase == VehicleTriggerPhase::Stay) ++stays;
    if (phase == VehicleTriggerPhase::Exit) ++exits;
  });
  engine->input().press(Key::W);
  runUntil(*engine, 30, [&] { return truck().position().z > 75; }, kPhysicsStep);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_GT(stays, 2);
  EXPECT_THAT(others, ElementsAre("Gate"));
  // The gate itself hears both of the truck's solid colliders tagged PlayerCollider.
  EXPECT_EQ(objectAt(*engine, "Gate").getComponent<TriggerProbe>()->enters, 2);

  kit.removeRule(id);
  truck().setPosition(Vec3(0, 0.1f, 50));
  steps(100);
  EXPECT_EQ(enters, 1);
}

struct CrashCase {
  const char* name;
  const char* wallTag;
  bool ruleClearsSparks;
  bool sound, sparks, shake;
};

class Crashes : public Kit, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(Crashes, SkipTagsAndContactRulesShapeTheCrashResponse) {
  const CrashCase& c = GetParam();
  VehicleController& v = spawnTruck();
  v.crashSkipTags = {"Goods"};
  v.shakeSkipTags = {"Bricks"};
  int contacts = 0;
  engine->system<VehicleKit>().addContactRule([&](VehicleController&, const Collision& hit, CrashResponse& r) {
    if (hit.object().name() == "Wall") ++contacts;
    if (c.ruleClearsSparks) r.sparks = false;
  });
  addWall(Vec3(0, 2, 25), c.wallTag);
  auto* sound = objectAt(*engine, "PhysTruck/CrashSound").getComponent<AudioSource>();
  auto* sparks = objectAt(*engine, "PhysTruck/Sparks").getComponent<ParticleSystem>();
  float shake = 0;
  engine->device().rumbleStrength = 0;  // the landing from the spawn point may have bumped
  engine->input().press(Key::W);
  runUntil(*engine, 10, [&] {
    shake = std::max(shake, camera().shakeAmount());
    return v.crashCount() > 0;
  }, kPhysicsStep);
  steps(1);
  shake = std::max(shake, camera().shakeAmount());
  EXPECT_EQ(v.crashCount(), 1);
  EXPECT_GE(contacts, 1);
  EXPECT_EQ(sound->oneShotClips().size(), c.sound ? 1u : 0u);
  EXPECT_EQ(sparks->isPlaying(), c.sparks);
  EXPECT_EQ(shake > 0, c.shake);
  EXPECT_EQ(engine->device().rumbleStrength > 0, c.shake);  // the controller rumbles with the shake
  if (c.sparks) {
    EXPECT_NEAR(sparks->object().position().z, 24.5f, 0.6f);  // at the contact
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Crashes,
                         ::testing::Values(CrashCase{"Plain", "Untagged", false, true, true, true},
                                           CrashCase{"Goods", "Goods", false, false, false, false},
                                           CrashCase{"Bricks", "Bricks", false, true, true, false},
                                           CrashCase{"RuleDropsSparks", "Untagged", true, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Kit, WheelsReportGroundContactLoadAndSlip) {
  VehicleController& v = spawnTruck();
  const auto wheels = v.wheels();
  ASSERT_EQ(wheels.size(), 4u);
  float load = 0;
  for (WheelCollider* w : wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(hit.collider->object().name(), "Ground");
    EXPECT_NEAR(hit.forwardSlip, 0.0f, 0.05f);
    load += hit.force;
  }
  EXPECT_NEAR(load, 12000 * 9.81f, 12000 * 9.81f * 0.05f);  // the struts carry the truck

  engine->input().press(Key::W);
  runUntil(*engine, 20, [&] { return v.speed() > 40; }, kPhysicsStep);
  engine->input().release(Key::W);
  engine->input().press(Key::Space);  // the handbrake locks the rear wheels
  steps(5);
  for (WheelCollider* w : wheels) {
    if (w->handbrake) {
      EXPECT_LT(w->groundHit().forwardSlip, -0.9f) << w->object().name();
    } else {
      EXPECT_GT(w->groundHit().forwardSlip, -0.2f) << w->object().name();
    }
  }
  engine->input().release(Key::Space);
  engine->input().press(Key::D);
  steps(40);
  EXPECT_GT(std::abs(wheels[0]->groundHit().sidewaysSlip), 0.01f);
  EXPECT_GT(wheels[0]->steerAngle, 5);
}

TEST_F(Kit, TruckInTheAirLosesItsWheelContacts) {
  VehicleController& v = spawnTruck();
  truck().setPosition(Vec3(0, 20, 0));
  steps(1);
  for (WheelCollider* w : v.wheels()) {
    WheelHit hit;
    EXPECT_FALSE(w->getGroundHit(hit));
    EXPECT_EQ(hit.force, 0);
  }
}

TEST_F(Kit, AIDriverCompletesAClosedRoute) {
  VehicleController& v = spawnTruck();
  auto* route = objectAt(*engine, "Route").getComponent<WaypointRoute>();
  route->loop = true;
  auto* ai = truck().getComponent<AIDriver>();
  ai->followRoute(Ref<SceneObject>(objectAt(*engine, "Route")));
  const double t = runUntil(*engine, 180, [&] { return ai->lap >= 1 && ai->currentWaypoint >= 1; }, kPhysicsStep).seconds;
  EXPECT_LT(t, 180) << "at waypoint " << ai->currentWaypoint << " lap " << ai->lap;
  EXPECT_FALSE(ai->finished);
  EXPECT_GT(v.speed(), 5);  // still driving round
  EXPECT_EQ(ai->passed, 5);
}

TEST_F(Kit, AutopilotFollowsTargetsToTheLastAndStopsThere) {
  VehicleController& v = spawnTruck();
  std::vector<Ref<SceneObject>> targets;
  for (const char* p : {"Route/P1", "Route/P2", "Route/P3", "Route/P4"}) targets.emplace_back(objectAt(*engine, p));
  auto* ai = truck().getComponent<AIDriver>();
  ai->followTargets(targets);
  const double t = runUntil(*engine, 180, [&] { return ai->finished && std::abs(v.speed()) < 0.5f; }, kPhysicsStep).seconds;
  EXPECT_LT(t, 180);
  const Vec3 end = objectAt(*engine, "Route/P4").position();
  const Vec3 p = truck().position();
  EXPECT_LT(glm::length(Vec2(p.x - end.x, p.z - end.z)), ai->reachRadius + 3);
  steps(100);
  EXPECT_LT(glm::length(truck().position() - p), 0.05f);  // stays put
}

TEST_F(Kit, AStopPointHoldsTheDriverOnItForItsTimeWithControlThenItDrivesOn) {
  VehicleController& v = spawnTruck();
  SceneObject& stop = objectAt(*engine, "Targets/T1");
  stop.addComponent<WaypointStop>().holdSeconds = 2;
  auto* ai = truck().getComponent<AIDriver>();
  ai->followTargets({Ref<SceneObject>(stop), Ref<SceneObject>(objectAt(*engine, "Targets/T2"))});
  runUntil(*engine, 60, [&] { return ai->holding && std::abs(v.speed()) < 0.5f; }, kPhysicsStep);
  ASSERT_TRUE(ai->holding);
  const Vec3 at = truck().position();
  EXPECT_LT(glm::length(Vec2(at.x - 0, at.z - 80)), 0.5f * ai->reachRadius + 1);
  // Taken out of control (as a pick-up stop does): the hold waits.
  v.canControl = false;
  steps(200);
  EXPECT_TRUE(ai->holding);
  EXPECT_EQ(ai->passed, 0);
  v.canControl = true;
  steps(50);
  EXPECT_TRUE(ai->holding);
  // The hold counts only the time with control: about 1 s of the 2 is left.
  const double left = runUntil(*engine, 10, [&] { return !ai->holding; }, kPhysicsStep).seconds;
  EXPECT_GT(left, 0.5);
  EXPECT_LT(left, 1.5);
  EXPECT_EQ(ai->passed, 1);
  runUntil(*engine, 30, [&] { return glm::length(truck().position() - at) > 10; }, kPhysicsStep);
  EXPECT_GT(glm::length(truck().position() - at), 10);  // on its way to T2
}

// Backing into a place: the driver stands where the way turns back, waits for the
// gear when it leaves that to the controls, drives backwards to the point, and on
// the way out forwards again selects the gear itself when it may.
TEST_F(Kit, AReversePointIsReachedBackwardsAfterAStandForTheGear) {
  VehicleController& v = spawnTruck();
  SceneObject& bay = engine->createObject("Bay");
  bay.setPosition(Vec3(0, 0, 55));
  bay.addComponent<WaypointReverse>();
  bay.addComponent<WaypointStop>().holdSeconds = 0.5f;
  SceneObject& out = objectAt(*engine, "Targets/T1");
  auto* ai = truck().getComponent<AIDriver>();
  ai->selectsGear = false;
  ai->followTargets({Ref<SceneObject>(out), Ref<SceneObject>(bay), Ref<SceneObject>(out)});

  // At T1 it stands and waits for reverse, however long.
  runUntil(*engine, 60, [&] { return ai->wantsReverse; }, kPhysicsStep);
  ASSERT_TRUE(ai->wantsReverse);
  steps(150);
  const Vec3 stood = truck().position();
  EXPECT_LT(glm::length(Vec2(stood.x - 0, stood.z - 80)), 0.5f * ai->reachRadius + 1);
  EXPECT_GE(v.currentGear, 0);
  EXPECT_LT(std::abs(v.speed()), 0.5f);
  steps(100);
  EXPECT_LT(glm::length(truck().position() - stood), 0.05f);

  // Reverse selected: it backs to the bay, nose still to T1, and stops there.
  v.toggleReverse();
  float slowest = 0;
  runUntil(*engine, 60, [&] {
    slowest = std::min(slowest, v.speed());
    return ai->holding && std::abs(v.speed()) < 0.5f;
  }, kPhysicsStep);
  ASSERT_TRUE(ai->holding);
  const Vec3 at = truck().position();
  EXPECT_LT(glm::length(Vec2(at.x - 0, at.z - 55)), 0.5f * ai->reachRadius + 1);
  EXPECT_GT(truck().forward().z, 0.95f);
  EXPECT_LT(slowest, -3.0f);                      // it drove backwards,
  EXPECT_GT(slowest, -(ai->reverseSpeed + 2.0f));  // at its reverse speed

  // Out again: allowed to, it selects drive itself.
  ai->selectsGear = true;
  runUntil(*engine, 60, [&] { return ai->finished; }, kPhysicsStep);
  EXPECT_TRUE(ai->finished);
  EXPECT_GE(v.currentGear, 0);
  EXPECT_FALSE(ai->wantsReverse);
  EXPECT_LT(glm::length(Vec2(truck().position().x - 0, truck().position().z - 80)), ai->reachRadius + 3);
}

TEST_F(Kit, AIBrakeZoneCapsTheDriversSpeedInsideIt) {
  VehicleController& v = spawnTruck();
  SceneObject& zone = engine->createObject("Zone");
  zone.setPosition(Vec3(0, 1, 150));
  zone.addComponent<BoxCollider>().setSize(Vec3(20, 4, 100));
  zone.getComponent<BoxCollider>()->setTrigger(true);
  zone.addComponent<AIBrakeZone>().maxSpeed = 15;
  SceneObject& far = engine->createObject("Far");
  far.setPosition(Vec3(0, 0, 400));
  auto* ai = truck().getComponent<AIDriver>();
  ai->targetSpeed = 50;
  ai->followTargets({Ref<SceneObject>(far)});
  float before = 0, inside = 0;
  runUntil(*engine, 60, [&] {
    const float z = truck().position().z;
    if (z > 60 && z < 100) before = std::max(before, v.speed());
    if (z > 130 && z < 195) inside = std::max(inside, v.speed());
    return z > 195;
  }, kPhysicsStep);
  EXPECT_GT(before, 40);
  EXPECT_LT(inside, 17);
}

// A truck hidden inside a brake zone (a pick-up stop's cut-scene) and shown
// again outside it drives at full speed again.
TEST_F(Kit, AIBrakeZoneIsForgottenWhenTheTruckIsHiddenInsideIt) {
  VehicleController& v = spawnTruck();
  SceneObject& zone = engine->createObject("Zone");
  zone.setPosition(Vec3(0, 1, 60));
  zone.addComponent<BoxCollider>().setSize(Vec3(20, 4, 100));
  zone.getComponent<BoxCollider>()->setTrigger(true);
  zone.addComponent<AIBrakeZone>().maxSpeed = 15;
  SceneObject& far = engine->createObject("Far");
  far.setPosition(Vec3(0, 0, 600));
  auto* ai = truck().getComponent<AIDriver>();
  ai->targetSpeed = 50;
  ai->followTargets({Ref<SceneObject>(far)});
  runUntil(*engine, 60, [&] { return truck().position().z > 40; }, kPhysicsStep);
  truck().setShown(false);
  runFrames(*engine, 2);
  truck().setPosition(Vec3(0, 1, 200));
  truck().setShown(true);
  float after = 0;
  runUntil(*engine, 60, [&] {
    after = std::max(after, v.speed());
    return truck().position().z > 330;
  }, kPhysicsStep);
  EXPECT_GT(after, 40);
}

TEST_F(Kit, AIOpponentTimesItsRaceAndBrakesToAStopAtTheFinish) {
  VehicleController& v = spawnTruck();
  auto& car = truck().addComponent<AIOpponent>();
  auto* ai = truck().getComponent<AIDriver>();
  ai->route = Ref<WaypointRoute>(objectAt(*engine, "Route").getComponent<WaypointRoute>());
  steps(50);
  ai->setEnabled(true);  // what the level does to start the car
  EXPECT_FLOAT_EQ(car.startTime, static_cast<float>(engine->time()));
  runUntil(*engine, 20, [&] { return v.speed() > 25; }, kPhysicsStep);
  // The lap line at the finish.
  car.laps += 1;
  car.brakeToStop = true;
  car.finishTime = static_cast<float>(engine->time());
  const Vec3 at = truck().position(), right = truck().right();
  const double t = runUntil(*engine, 20, [&] { return std::abs(v.speed()) < 0.3f; }, kPhysicsStep).seconds;
  EXPECT_LT(t, 10);
  // It pulls over to the right as it stops, off the line of the cars behind.
  EXPECT_GT(glm::dot(truck().position() - at, right), 2.0f);
  EXPECT_EQ(car.endTime, car.finishTime);
  EXPECT_GT(car.raceTime(), 1);
  steps(50);
  EXPECT_LT(std::abs(v.speed()), 0.3f);
}

TEST_F(Kit, AIOpponentCarIsFoundFromItsTaggedColliderAndRacesWhenItsDriverIsEnabled) {
  SceneObject& car = engine->instantiate(engine->templateAsset("PhysAICar"), Vec3(6, 0.3f, 0), Quat(1, 0, 0, 0));
  steps(30);
  auto* driver = car.getComponent<AIDriver>();
  driver->route = Ref<WaypointRoute>(objectAt(*engine, "Route").getComponent<WaypointRoute>());
  steps(30);
  EXPECT_LT(std::abs(car.getComponent<VehicleController>()->speed()), 0.1f);  // waits for the start
  // What a lap line does with the collider that touched it.
  Collider* hit = nullptr;
  for (Collider* c : car.getComponentsInChildren<Collider>()) {
    if (c->object().compareTag("AICarCollider")) hit = c;
  }
  ASSERT_NE(hit, nullptr);
  AIOpponent* opponent = hit->object().getComponentInParent<AIOpponent>();
  ASSERT_EQ(opponent, car.getComponent<AIOpponent>());
  driver->setEnabled(true);
  steps(250);
  EXPECT_GT(car.getComponent<VehicleController>()->speed(), 20);
  EXPECT_GE(driver->passed, 1);
}

TEST_F(Kit, StepRulesRunEveryStepWithTheVehiclesInputs) {
  VehicleController& v = spawnTruck();
  // The parking mode's drag rule, written through the hook.
  engine->system<VehicleKit>().addStepRule([](VehicleController& who, float dt) {
    EXPECT_FLOAT_EQ(dt, 0.02f);
    who.rigidBody()->setDrag(who.throttleInput() == 0 ? 5.0f : 0.05f);
  });
  engine->input().press(Key::W);
  steps(150);
  EXPECT_FLOAT_EQ(body().drag(), 0.05f);
  const float speed = v.speed();
  engine->input().release(Key::W);
  steps(50);  // one second off the gas: the drag stops it
  EXPECT_FLOAT_EQ(body().drag(), 5.0f);
  EXPECT_LT(v.speed(), speed * 0.05f);
}

TEST_F(Kit, CameraStepsThroughItsViewsAndTellsTheHoodAboutFirstPerson) {
  spawnTruck();
  truck().addComponent<HoodLog>();
  VehicleCamera& cam = camera();
  ASSERT_TRUE(cam.isFollowing(*truck().getComponent<VehicleController>()));
  EXPECT_EQ(cam.view(), CameraView::Chase);
  cam.nextView();
  EXPECT_TRUE(cam.isFirstPerson());
  steps(1);
  EXPECT_LT(glm::length(objectAt(*engine, "MainCamera").position() - objectAt(*engine, "PhysTruck/HoodCamera").position()),
            1e-4f);
  cam.nextView();
  EXPECT_EQ(cam.view(), CameraView::Orbit);
  cam.nextView();
  EXPECT_EQ(cam.view(), CameraView::Top);
  cam.nextView();
  EXPECT_EQ(cam.view(), CameraView::Chase);
  cam.nextView();
  cam.resetView();
  EXPECT_THAT(journal(), ElementsAre("hood.show", "hood.hide", "hood.hide", "hood.hide", "hood.show", "hood.hide"));

  journal().clear();
  cam.allowFirstPerson = false;  // the parking mode
  cam.nextView();
  EXPECT_EQ(cam.view(), CameraView::Orbit);
  EXPECT_THAT(journal(), ElementsAre("hood.hide"));

  cam.setCameraEnabled(false);
  EXPECT_FALSE(cam.cameraComponent()->enabled());
  cam.setCameraEnabled(true);
  EXPECT_TRUE(cam.cameraComponent()->enabled());
}

TEST_F(Kit, ChaseCameraSitsBehindTheTruckAtItsDistance) {
  spawnTruck();
  steps(60);
  const Vec3 cam = objectAt(*engine, "MainCamera").position();
  const Vec3 t = truck().position();
  EXPECT_NEAR(glm::length(Vec2(cam.x - t.x, cam.z - t.z)), 11.0f, 0.05f);  // the truck's own distance
  EXPECT_NEAR(cam.y - t.y, 4.5f, 0.05f);
  EXPECT_LT(cam.z, t.z);
}

TEST_F(Kit, OrbitDragIsMultipliedByTheSensitivity) {
  spawnTruck();
  VehicleCamera& cam = camera();
  for (float sensitivity : {0.3f, 1.0f, 2.0f}) {
    SCOPED_TRACE(sensitivity);
    cam.resetView();
    cam.nextView();
    cam.nextView();  // orbit: the turn stays
    const float before = cam.orbitYaw();
    cam.orbitSensitivity = sensitivity;
    engine->input().setTouches({Touch{1, {300, 200}, {40, 0}, TouchPhase::Moved}});
    engine->frame(kPhysicsStep);
    EXPECT_NEAR(cam.orbitYaw() - before, 40 * cam.orbitSpeed * sensitivity, 1e-4f);
  }
}

// ---- on-screen controls -------------------------------------------------------------------

constexpr const char* kControls = R"({"objects": [
  {"name": "Ground", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "size": [200, 2, 200]}]},
  {"name": "Spawn", "components": [{"type": "VehicleSpawnPoint", "vehicle": {"template": "PhysTruck"}}]},
  {"name": "Controls", "components": [{"type": "DrivingControls", "gasButton": "Controls/Gas", "brakeButton": "Controls/Brake",
     "leftButton": "Controls/Left", "rightButton": "Controls/Right", "steeringWheel": "Controls/Wheel",
     "handbrakeButton": "Controls/Handbrake", "nitroButton": "Controls/Nitro", "gearButton": "Controls/Gear"}],
   "children": [
     {"name": "Gas", "components": [{"type": "DrivingButton"}]}, {"name": "Brake", "components": [{"type": "DrivingButton"}]},
     {"name": "Left", "components": [{"type": "DrivingButton"}]}, {"name": "Right", "components": [{"type": "DrivingButton"}]},
     {"name": "Wheel", "components": [{"type": "SteeringWheelControl"}]},
     {"name": "Handbrake", "shown": false, "components": [{"type": "DrivingButton"}]},
     {"name": "Nitro", "components": [{"type": "DrivingButton"}]}, {"name": "Gear", "components": [{"type": "Button"}]}]}]})";

class Controls : public Kit {
 protected:
  void SetUp() override {
    Kit::SetUp();
    loadScene(*engine, kControls, "Controls");
    engine->frame(kPhysicsStep);
    objectAt(*engine, "Spawn").getComponent<VehicleSpawnPoint>()->spawn();
    steps(30);
  }
  DrivingControls& controls() { return *objectAt(*engine, "Controls").getComponent<DrivingControls>(); }
  bool shown(const std::string& name) { return objectAt(*engine, "Controls/" + name).shown(); }
  DrivingButton& button(const std::string& name) {
    return *objectAt(*engine, "Controls/" + name).getComponent<DrivingButton>();
  }
  std::vector<std::string> shownControls() {
    std::vector<std::string> out;
    for (const char* n : {"Gas", "Brake", "Left", "Right", "Wheel", "Handbrake", "Nitro", "Gear"})
      if (shown(n)) out.push_back(n);
    return out;
  }
};

TEST_F(Controls, DisableHidesEveryControlAndEnableShowsTheSchemesOwn) {
  controls().disableControls();
  EXPECT_TRUE(shownControls().empty());
  struct Scheme {
    bool tilt, wheel;
    std::vector<std::string> expected;
  };
  const Scheme schemes[] = {{false, false, {"Gas", "Brake", "Left", "Right"}},
                            {true, false, {"Gas", "Brake"}},
                            {false, true, {"Gas", "Brake", "Wheel"}}};
  for (const Scheme& s : schemes) {
    DrivingSettings::useAccelerometer = s.tilt;
    DrivingSettings::useSteeringWheel = s.wheel;
    controls().disableControls();
    controls().enableControls();
    EXPECT_EQ(shownControls(), s.expected);
  }
  // A scheme change while enabled shows its controls on the next frame.
  DrivingSettings::useAccelerometer = false;
  DrivingSettings::useSteeringWheel = false;
  engine->frame(kPhysicsStep);
  EXPECT_EQ(shownControls(), (std::vector<std::string>{"Gas", "Brake", "Left", "Right"}));
}

TEST_F(Controls, ParkingModeShowsTheGearButtonAndPutsTheVehiclesInFirstGear) {
  auto* v = truck().getComponent<VehicleController>();
  ASSERT_TRUE(controls().drives(*v));
  v->changeGear(-1);
  controls().parkingMode = true;
  controls().enableControls();
  EXPECT_TRUE(shown("Gear"));
  EXPECT_EQ(v->currentGear, 0);
  controls().toggleGear();
  EXPECT_EQ(v->currentGear, -1);
}

TEST_F(Controls, EachSteeringSchemeSteersThroughItsOwnControl) {
  controls().enableControls();
  button("Right").press();
  EXPECT_FLOAT_EQ(controls().input().steer, 1);
  button("Right").release();
  DrivingSettings::useSteeringWheel = true;
  controls().enableControls();
  objectAt(*engine, "Controls/Wheel").getComponent<SteeringWheelControl>()->setAngle(-225);
  EXPECT_FLOAT_EQ(controls().input().steer, -0.5f);
  DrivingSettings::useSteeringWheel = false;
  DrivingSettings::useAccelerometer = true;
  controls().enableControls();
  engine->input().setAxis("Tilt", 0.4f);
  EXPECT_FLOAT_EQ(controls().input().steer, 0.4f);
  engine->input().setAxis("Tilt", 0);
  engine->input().press(Key::E);  // the stand-in for a tilting phone
  steps(10);
  EXPECT_NEAR(controls().input().steer, 0.4f, 0.03f);
  // The keyboard drives through the same input in every scheme.
  engine->input().release(Key::E);
  engine->input().press(Key::W);
  EXPECT_FLOAT_EQ(controls().input().throttle, 1);
}

TEST_F(Controls, HiddenButtonsAndSwitchedOffControlsDriveNothing) {
  auto* v = truck().getComponent<VehicleController>();
  controls().disableControls();
  button("Gas").press();
  steps(50);
  EXPECT_LT(std::abs(v->speed()), 0.5f);  // the gas button is hidden
  controls().enableControls();
  button("Gas").press();
  steps(50);
  EXPECT_GT(v->speed(), 2);
  EXPECT_GT(v->throttleInput(), 0.9f);
  controls().setEnabled(false);  // switched off: the keyboard does nothing either
  engine->input().press(Key::W);
  steps(5);
  EXPECT_EQ(v->throttleInput(), 0);
}

TEST_F(Controls, WaitForAFingerAndGiveWayToKeysAndGamepads) {
  DrivingSettings::touchControlsAfterTouch = true;
  controls().enableControls();
  steps(1);
  EXPECT_TRUE(shownControls().empty());  // nothing has touched the screen yet
  const auto finger = [&](int id) {
    engine->input().setTouches({Touch{id, {100, 100}, {0, 0}, TouchPhase::Began}});
    steps(1);
    engine->input().setTouches({});
  };
  finger(0);  // the mouse is no finger
  EXPECT_TRUE(shownControls().empty());
  finger(1);
  EXPECT_THAT(shownControls(), ::testing::ElementsAre("Gas", "Brake", "Left", "Right", "Gear"));
  // What the game shows meanwhile is kept for the next touch.
  struct Device {
    const char* what;
    std::function<void(bool)> use;
  };
  const Device devices[] = {
      {"key", [&](bool on) { on ? engine->input().press(Key::W) : engine->input().release(Key::W); }},
      {"gamepad", [&](bool on) { engine->input().setAxis("Steering", on ? -0.6f : 0.0f); }},
  };
  for (const Device& d : devices) {
    d.use(true);
    steps(1);
    EXPECT_TRUE(shownControls().empty()) << d.what;
    controls().disableControls();
    controls().enableControls();
    EXPECT_TRUE(shownControls().empty()) << d.what;
    d.use(false);
    steps(1);
    EXPECT_TRUE(shownControls().empty()) << d.what;  // still hidden until a finger comes back
    finger(2);
    EXPECT_THAT(shownControls(), ::testing::ElementsAre("Gas", "Brake", "Left", "Right")) << d.what;
  }
}

TEST_F(Controls, KeysWindTheSteeringInAndCentreItAgainWhileAnAxisSteersAtOnce) {
  VehicleController& v = *truck().getComponent<VehicleController>();
  controls().enableControls();
  engine->input().press(Key::D);
  steps(1);
  EXPECT_GT(v.steerInput(), 0.0f);
  EXPECT_LT(v.steerInput(), 0.2f);
  steps(25);
  EXPECT_FLOAT_EQ(v.steerInput(), 1.0f);
  engine->input().release(Key::D);
  steps(5);
  EXPECT_GT(v.steerInput(), 0.0f);
  EXPECT_LT(v.steerInput(), 0.7f);
  steps(10);
  EXPECT_FLOAT_EQ(v.steerInput(), 0.0f);
  engine->input().setAxis("Steering", -0.8f);
  steps(1);
  EXPECT_FLOAT_EQ(v.steerInput(), -0.8f);
}

TEST_F(Controls, HandbrakeOnGameOverHoldsTheTruckWhateverIsPressed) {
  auto* v = truck().getComponent<VehicleController>();
  controls().enableControls();
  button("Gas").press();
  steps(100);
  controls().setHandbrakeOnGameOver(true);
  EXPECT_EQ(controls().input().handbrake, 1);
  button("Gas").release();
  runUntil(*engine, 10, [&] { return std::abs(v->speed()) < 0.1f; }, kPhysicsStep);
  EXPECT_EQ(v->handbrakeInput(), 1);
}

TEST_F(Controls, CollectVehiclesTakesOnlyThoseThatAllowDrivingInput) {
  auto* player = truck().getComponent<VehicleController>();
  SceneObject& other = engine->instantiate(engine->templateAsset("PhysTruck"), Vec3(20, 0.3f, 0), Quat(1, 0, 0, 0));
  auto* traffic = other.getComponent<VehicleController>();
  controls().collectVehicles();
  EXPECT_TRUE(controls().drives(*player));
  EXPECT_FALSE(controls().drives(*traffic));
  traffic->allowDrivingInput = true;
  controls().collectVehicles();
  EXPECT_TRUE(controls().drives(*traffic));
  EXPECT_EQ(engine->system<VehicleKit>().lastVehicle(), traffic);
}

// ---- skid marks, follower, minimap ---------------------------------------------------------

TEST_F(Kit, SkidMarksContinueStripsAndReuseTheOldestSegments) {
  auto& marks = engine->createObject("Marks").addComponent<SkidMarks>();
  marks.maxMarks = 4;
  const int a = marks.addSkidMark(Vec3(0, 0, 0), Vec3(0, 1, 0), 0.9f, -1);
  const int b = marks.addSkidMark(Vec3(0, 0, 1), Vec3(0, 1, 0), 0.9f, a);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(marks.continues(b));
  EXPECT_FALSE(marks.continues(a));
  EXPECT_EQ(marks.addSkidMark(Vec3(0, 0, 1.05f), Vec3(0, 1, 0), 0.9f, b), b);  // too close: no segment
  EXPECT_EQ(marks.addSkidMark(Vec3(0, 0, 2), Vec3(0, 1, 0), 0.0f, b), -1);
  const SkidSegment& s = marks.segments()[static_cast<std::size_t>(b)];
  EXPECT_NEAR(glm::length(s.right - s.left), marks.markWidth, 1e-5f);
  EXPECT_NEAR(s.position.y, marks.groundOffset, 1e-6f);
  int last = b;
  for (int i = 2; i < 6; ++i) last = marks.addSkidMark(Vec3(0, 0, static_cast<float>(i)), Vec3(0, 1, 0), 1, last);
  EXPECT_EQ(marks.count(), 4);
  EXPECT_EQ(last, 1);                 // wrapped round
  EXPECT_FALSE(marks.continues(2));   // its predecessor (slot 1) was reused
  EXPECT_TRUE(marks.continues(last));
}

TEST_F(Kit, AIVehiclesDrawSkidMarksWhenTheirTyresSlide) {
  VehicleController& v = spawnTruck();
  engine->createObject("Marks").addComponent<SkidMarks>();
  v.drawSkidMarks = true;
  engine->input().press(Key::W);
  runUntil(*engine, 20, [&] { return v.speed() > 40; }, kPhysicsStep);
  SkidMarks& marks = *engine->system<VehicleKit>().skidMarks();
  const int rolling = marks.added();  // the launch spun the driven wheels
  steps(25);
  EXPECT_EQ(marks.added(), rolling);
  engine->input().release(Key::W);
  engine->input().press(Key::Space);
  steps(30);
  EXPECT_GT(marks.added() - rolling, 10);
}

TEST_F(Kit, FollowerKeepsWithItsTargetAndMinimapMapsAroundIt) {
  spawnTruck();
  auto& follower = engine->createObject("Follower").addComponent<FollowTarget>();
  follower.setTarget(Ref<SceneObject>(truck()));
  follower.offset = Vec3(0, 10, 0);
  auto& map = engine->createObject("Map").addComponent<Minimap>();
  map.setTarget(Ref<SceneObject>(truck()));
  map.range = 100;
  truck().setPositionAndRotation(Vec3(10, 0.3f, 10), quatFromEuler(Vec3(0, 90, 0)));
  engine->frame(kPhysicsStep);
  EXPECT_LT(glm::length(follower.object().position() - (truck().position() + Vec3(0, 10, 0))), 1e-4f);
  const Vec3 ahead = truck().position() + truck().forward() * 50.0f;
  const Vec2 m = map.toMap(ahead);
  EXPECT_NEAR(m.x, 0, 1e-3f);  // ahead of the truck is up on the map
  EXPECT_NEAR(m.y, 0.5f, 1e-3f);
  EXPECT_NEAR(map.targetHeading(), 90, 0.1f);
}

// ---- repeatability -----------------------------------------------------------------------

// The whole state after a run: the truck's pose, velocities and the driver's progress.
std::vector<float> drive(std::uint64_t seed) {
  auto engine = makeEngine(seed);
  EXPECT_EQ(engine->loadSceneNow("PhysFlat"), "");
  engine->frame(kPhysicsStep);
  for (int i = 0; i < 3; ++i) {
    SceneObject& crate = engine->createObject("Crate" + std::to_string(i));
    crate.setPosition(Vec3(2.0f * static_cast<float>(i) - 2, 0.5f + engine->random().range(0, 100) * 0.01f, 30));
    crate.addComponent<RigidBody>().setMass(200);
    crate.addComponent<BoxCollider>();
  }
  auto* spawn = objectAt(*engine, "Spawn").getComponent<VehicleSpawnPoint>();
  spawn->spawnTemplate(Ref<SceneObject>(const_cast<SceneObject*>(&engine->templateAsset("PhysTruck"))));
  SceneObject& truck = objectAt(*engine, "PhysTruck");
  auto* ai = truck.getComponent<AIDriver>();
  ai->avoidDistance = 0;  // straight through the crates
  ai->followRoute(Ref<SceneObject>(objectAt(*engine, "Route")));
  runFrames(*engine, 1500, 1.0 / 60.0);
  std::vector<float> state;
  for (const auto& r : engine->roots()) {
    const Vec3 p = r->position();
    const Quat q = r->rotation();
    state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
  }
  const Vec3 v = truck.getComponent<RigidBody>()->velocity();
  state.insert(state.end(), {v.x, v.y, v.z, static_cast<float>(ai->passed),
                             static_cast<float>(objectAt(*engine, "Gate").getComponent<TriggerProbe>()->stays)});
  return state;
}

TEST(KitRepeatability, TwoRunsWithTheSameSeedEndBitIdentical) {
  const auto a = drive(7), b = drive(7);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  const auto c = drive(8);  // another seed drops the crates differently
  ASSERT_EQ(a.size(), c.size());
  EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace qm::test
