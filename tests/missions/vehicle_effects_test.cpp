// The truck's dressing: hood view, brake lights, wet wheels, wheel smoke, skid
// marks, the direction arrow and the end of the parking intro camera.

#include "level/LevelsManager.h"
#include "missions/CheckPointController.h"
#include "missions/CutSceneCamera.h"
#include "missions/Helper.h"
#include "missions/truck/CustomSkidMarks.h"
#include "missions/truck/HoodCameraManager.h"
#include "missions/truck/LightsController.h"
#include "missions/truck/SmokeIntanition.h"
#include "missions/truck/WaterWheel.h"
#include "platform/audio/audio_source.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"
#include "platform/vehicle/driving_button.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/skid_marks.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_collider.h"
#include "session/MConstants.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// The test truck with the effects on it, on flat ground, under a vehicle camera.
// `extra` adds scene objects.
std::unique_ptr<Engine> truckScene(const std::string& extra = "") {
  // The caller owns the engine, and every object or component pointer taken from it is valid only
  // as long as that engine lives.
  auto engine = makeEngine();
  // The extra text is pasted into the objects array after the camera, so it has to begin with a
  // comma; an empty string leaves the array well formed. The ground box is 2 high and centred at y
  // = -1, which puts its top at y = 0.
  loadScene(*engine, R"({"objects": [
    {"name": "Ground", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "size": [200, 2, 400]}]},
    {"name": "Truck", "template": "PhysTruck", "position": [0, 1, 0],
     "overrides": {"": {"VehicleController": {"allowDrivingInput": true}}},
     "components": [
       {"type": "HoodCameraManager", "VehicleMain": ["Truck/Shell"], "hoodCameraEntities": ["Truck/Interior"]},
       {"type": "LightsController", "Lights": ["Truck/BrakeL", "Truck/BrakeR"]},
       {"type": "SmokeIntanition", "allWheelColliders": ["Truck/WheelFL", "Truck/WheelFR", "Truck/WheelRL", "Truck/WheelRR"],
        "audioSkidMarks": "Truck/Skid", "wheelSmoke": {"template": "WheelSmoke"}}],
     "children": [
       {"name": "Shell", "components": [{"type": "MeshRenderer", "mesh": "truck_body"}]},
       {"name": "Interior"},
       {"name": "BrakeL"}, {"name": "BrakeR"},
       {"name": "Skid", "components": [{"type": "AudioSource", "playOnAwake": false}]},
       {"name": "WetCheck", "position": [-1.05, 0.7, 2.4], "components": [
         {"type": "SphereCollider", "isTrigger": true, "radius": 0.6},
         {"type": "WaterWheel", "WheelTransform": "Truck/WetCheck/Dry", "WaterWheelTransform": "Truck/WetCheck/Wet"}],
        "children": [{"name": "Dry", "components": [{"type": "MeshRenderer"}]}, {"name": "Wet", "components": [{"type": "MeshRenderer"}]}]}]},
    {"name": "Camera", "components": [{"type": "Camera"}, {"type": "VehicleCamera", "target": "Truck"}]})" +
                         extra + "]}");
  // Runs one frame so that what the components do at start has happened before a test looks at the
  // truck.
  engine->frame(1.0 / 60.0);
  return engine;
}

TEST(VehicleEffects, TheHoodViewFollowsTheCamerasFirstPersonView) {
  auto engine = truckScene();
  auto* shell = objectAt(*engine, "Truck/Shell").getComponent<MeshRenderer>();
  SceneObject& interior = objectAt(*engine, "Truck/Interior");
  EXPECT_TRUE(shell->enabled());
  EXPECT_FALSE(interior.shownSelf());  // hidden when the truck starts
  auto* camera = objectAt(*engine, "Camera").getComponent<VehicleCamera>();
  // Only view 1 is first person. It is entered twice and left once for 2 and once for 0, so the
  // switch is checked in both directions and from more than one outside view.
  for (const auto& [view, first] : {std::pair{1, true}, std::pair{2, false}, std::pair{1, true}, std::pair{0, false}}) {
    camera->setView(view);
    // No frame runs between setView and these checks, so the switch has to take effect within the
    // call itself. The shell loses only its renderer, while the interior is hidden as a whole
    // object.
    EXPECT_EQ(shell->enabled(), !first) << view;
    EXPECT_EQ(interior.shownSelf(), first) << view;
  }
}

TEST(VehicleEffects, BrakeLightsGoOutOnlyWhenTheBrakeIsFullyReleased) {
  auto engine = truckScene();
  SceneObject& left = objectAt(*engine, "Truck/BrakeL");
  SceneObject& right = objectAt(*engine, "Truck/BrakeR");
  EXPECT_FALSE(left.shownSelf());
  Input& in = engine->input();
  in.setAxis("Throttle", 1);
  runSeconds(*engine, 3);  // rolling, so the brake pedal brakes
  // The throttle is released before the steps, so only the brake axis differs from one step to the
  // next.
  in.setAxis("Throttle", 0);
  struct Step {
    float brake;
    bool on;
  };
  // A pedal at 0.05 still keeps the lights on and only 0 puts them out. The last step, 0.3 after
  // 0, shows that they light again from the released state.
  for (const Step s : {Step{1, true}, Step{0.05f, true}, Step{0, false}, Step{0.3f, true}}) {
    in.setAxis("Brake", s.brake);
    // Gives the new axis value a few frames to pass from the input through the vehicle to the
    // lights.
    runFrames(*engine, 3);
    EXPECT_EQ(left.shownSelf(), s.on) << s.brake;
    EXPECT_EQ(right.shownSelf(), s.on) << s.brake;
  }
}

TEST(VehicleEffects, AWheelLooksWetWhileInWaterAndDryAfter) {
  // Both volumes are triggers, so the truck drives through them. The puddle reaches from z = 13 to
  // 17 and the ford from z = 26 to 34, and only the ford carries the Water tag.
  auto engine = truckScene(R"(, {"name": "Ford", "tag": "Water", "position": [0, 0.5, 30],
      "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 2, 8]}]},
    {"name": "Puddle", "position": [0, 0.5, 15], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 2, 4]}]})");
  auto* dry = objectAt(*engine, "Truck/WetCheck/Dry").getComponent<MeshRenderer>();
  auto* wet = objectAt(*engine, "Truck/WetCheck/Wet").getComponent<MeshRenderer>();
  EXPECT_TRUE(dry->enabled());
  EXPECT_FALSE(wet->enabled());
  engine->input().setAxis("Throttle", 1);
  SceneObject& truck = objectAt(*engine, "Truck");
  bool wetInPuddle = false, wetInFord = false;
  // The time limit keeps a stuck truck from looping forever. In that case wetInFord stays false
  // and the test fails below.
  while (truck.position().z < 40 && engine->time() < 30) {
    engine->frame(1.0 / 60.0);
    // Measured at WetCheck and not at the truck, because that object carries the sphere that
    // touches the water, 2.4 ahead of the truck's origin.
    const float front = objectAt(*engine, "Truck/WetCheck").position().z;
    // The sampled stretches lie inside the volumes: 13.5 to 16.5 for the puddle and 27 to 33 for
    // the ford. Wetness is collected with an or, so one wet frame is enough to be noticed.
    if (std::abs(front - 15) < 1.5f) wetInPuddle = wetInPuddle || wet->enabled();
    if (std::abs(front - 30) < 3) wetInFord = wetInFord || wet->enabled();
  }
  EXPECT_FALSE(wetInPuddle);  // a volume not tagged "Water"
  EXPECT_TRUE(wetInFord);
  // The truck is past z = 40 by now and the ford ends at 34, so the wheel has left the water and
  // has had half a second to turn dry.
  runFrames(*engine, 30);
  EXPECT_TRUE(dry->enabled());
  EXPECT_FALSE(wet->enabled());
  // The wet model spins with the dry one.
  objectAt(*engine, "Truck/WetCheck/Dry").setLocalEulerAngles({30, 0, 0});
  runFrames(*engine, 3);
  const Vec3 e = objectAt(*engine, "Truck/WetCheck/Wet").localEulerAngles();
  // The dry wheel's turn about x comes out as the wet wheel's turn about y, with a fixed 90 about
  // z. A dry angle of (30, 0, 0) therefore gives (0, 30, 90).
  EXPECT_NEAR(e.x, 0, 0.01f);
  EXPECT_NEAR(e.y, 30, 0.01f);
  EXPECT_NEAR(e.z, 90, 0.01f);
}

TEST(VehicleEffects, WheelSmokePuffsFor1point2SecondsWithASkidSoundFrom0point2) {
  auto engine = truckScene();
  auto* smoke = objectAt(*engine, "Truck").getComponent<SmokeIntanition>();
  auto* sound = objectAt(*engine, "Truck/Skid").getComponent<AudioSource>();
  ASSERT_EQ(smoke->wheelParticles.size(), 4u);
  for (const char* wheel : {"Truck/WheelFL", "Truck/WheelFR", "Truck/WheelRL", "Truck/WheelRR"}) {
    // Each wheel gets its own copy of the smoke template as a child at its origin, so the smoke
    // moves with the wheel.
    SceneObject* copy = objectAt(*engine, wheel).findChild("WheelSmoke");
    ASSERT_NE(copy, nullptr) << wheel;
    EXPECT_EQ(copy->localPosition(), Vec3(0, 0, 0));
  }
  auto emitting = [&] {
    int n = 0;
    for (auto& p : smoke->wheelParticles) n += p->emission ? 1 : 0;
    return n;
  };
  // The first pass measures the puff from the scene's start. The second measures the one started
  // by hiding and showing the truck at the end of the first pass.
  for (int showing = 0; showing < 2; ++showing) {
    const double t0 = engine->time();
    EXPECT_EQ(emitting(), 4);
    // The samples fall at 0.15, 0.25, 1.15 and 1.25 seconds, 0.05 on either side of the sound's
    // start at 0.2 and the smoke's end at 1.2.
    runSeconds(*engine, 0.15);
    EXPECT_FALSE(sound->isPlaying());
    runSeconds(*engine, 0.1);
    EXPECT_TRUE(sound->isPlaying());
    // The volume falls by one per second from the start of the puff, not from the start of the
    // sound, so at 0.25 seconds it is about 0.75. The tolerance also covers the frame that
    // truckScene ran before t0 was taken.
    EXPECT_NEAR(sound->volume(), 1.0f - static_cast<float>(engine->time() - t0), 0.05f);
    runSeconds(*engine, 0.9);
    EXPECT_EQ(emitting(), 4);
    // At 1.15 seconds the falling line would be at -0.15, but the volume rests at zero.
    EXPECT_NEAR(sound->volume(), 0.0f, 0.05f);
    runSeconds(*engine, 0.1);
    EXPECT_EQ(emitting(), 0);
    // Shown again: another puff.
    objectAt(*engine, "Truck").setShown(false);
    objectAt(*engine, "Truck").setShown(true);
  }
  // The call works at once; no frame runs before the check.
  smoke->disaleSkidSound();
  EXPECT_FALSE(sound->isPlaying());
}

TEST(VehicleEffects, SkidMarksAreLaidEveryStepOrSilentlyAbsentWithoutAManager) {
  // The scene is the same in both runs except for the Marks object. No throttle is given, so the
  // truck only stands on the ground, and a minDistance of 0 lets marks be laid even so.
  for (bool manager : {true, false}) {
    auto engine = makeEngine();
    loadScene(*engine, std::string(R"({"objects": [
      {"name": "Ground", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "size": [50, 2, 50]}]},
      {"name": "Truck", "template": "PhysTruck", "position": [0, 1, 0],
       "overrides": {"WheelRL": {"WheelCollider": {"radius": 0.55}}}})") +
                           (manager ? R"(, {"name": "Marks", "components": [{"type": "SkidMarks", "minDistance": 0}]})" : "") + "]}");
    SceneObject& wheel = objectAt(*engine, "Truck/WheelRL");
    // Added to the wheel's own object, beside the WheelCollider whose ground contact places the
    // marks.
    auto& marks = wheel.addComponent<CustomSkidMarks>();
    runSeconds(*engine, 1.0);
    const auto& log = engine->log();
    EXPECT_EQ(log.contains(LogLevel::Info, "skid marks will not be drawn"), !manager);
    EXPECT_EQ(log.contains(LogLevel::Info, "Point ("), manager);
    if (!manager) {
      // -1 stands for no mark laid. The run has to end here, since there is no Marks object to
      // read and -1 is not a usable index.
      EXPECT_EQ(marks.lastSkidmark, -1);
      continue;
    }
    auto* skid = objectAt(*engine, "Marks").getComponent<SkidMarks>();
    ASSERT_GT(skid->count(), 40);  // one a step
    // lastSkidmark is an index into the manager's segments. Reading through at() turns a bad index
    // into an exception instead of a stray read.
    const SkidSegment& last = skid->segments().at(static_cast<std::size_t>(marks.lastSkidmark));
    EXPECT_NEAR(last.intensity, 0.9f, 1e-5f);
    EXPECT_TRUE(skid->continues(marks.lastSkidmark));
    const WheelHit& hit = wheel.getComponent<WheelCollider>()->groundHit();
    // A mark lies at the wheel's contact point moved by 0.04 on all three axes and then raised by
    // groundOffset. The raise is taken off again before the two are compared.
    EXPECT_NEAR(glm::distance(last.position - Vec3(0, skid->groundOffset, 0), hit.point + Vec3(0.04f)), 0.0f, 0.05f);
  }
}

// The arrow, a route keeper and a target straight ahead.
TEST(VehicleEffects, TheArrowTurnsToTheTargetAndStaysUndrawnOnceItCameClose) {
  // The route keeper's instance and the game-over flag are static and outlive an engine. They are
  // reset before the scene is built and again at the end, because this test sets the flag.
  resetStatics();
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Route", "components": [{"type": "CheckPointController", "targetCheckPoint": "Far"}]},
    {"name": "Far", "position": [20, 0, 0]},
    {"name": "Near", "position": [0, 0, 3]},
    {"name": "Later", "position": [-20, 0, 0]},
    {"name": "Arrow", "rotation": [30, 0, 10], "components": [{"type": "Helper", "DistanceToHide": 5}],
     "children": [{"name": "Mesh", "components": [{"type": "MeshRenderer"}]}]}
  ]})");
  SceneObject& arrow = objectAt(*engine, "Arrow");
  auto* mesh = objectAt(*engine, "Arrow/Mesh").getComponent<MeshRenderer>();
  auto* route = CheckPointController::instance.get();
  engine->frame(1.0 / 60.0);
  // The arrow starts tilted by 30 and 10 degrees, so a forward of exactly (1, 0, 0) shows that it
  // turned towards Far and levelled itself as well.
  EXPECT_NEAR(glm::distance(arrow.forward(), Vec3(1, 0, 0)), 0.0f, 1e-4f);
  route->targetCheckPoint = Ref<SceneObject>(objectAt(*engine, "Near"));
  engine->frame(1.0 / 60.0);
  // Near is 3 away, inside the DistanceToHide of 5. Only the mesh's renderer goes off, so the
  // arrow object stays active and can keep turning.
  EXPECT_FALSE(mesh->enabled());
  EXPECT_NEAR(arrow.eulerAngles().x, 0.0f, 1e-3f);  // level again, heading kept
  route->targetCheckPoint = Ref<SceneObject>(objectAt(*engine, "Later"));
  engine->frame(1.0 / 60.0);
  EXPECT_FALSE(mesh->enabled());  // nothing draws it again
  // Later is 20 away, well outside the limit, and the arrow does turn to it although its mesh
  // stays off.
  EXPECT_NEAR(glm::distance(arrow.forward(), Vec3(-1, 0, 0)), 0.0f, 1e-4f);
  MConstants::isGameOver = true;
  engine->frame(1.0 / 60.0);
  // Game over hides the arrow object itself, not just the renderer that closeness turned off.
  EXPECT_FALSE(arrow.shownSelf());
  resetStatics();
}

TEST(VehicleEffects, TheArrowDoesNothingWithoutARouteKeeper) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Arrow", "rotation": [30, 0, 10], "components": [{"type": "Helper", "DistanceToHide": 5}]}]})");
  // The rotations are compared exactly, not within a tolerance, so without a CheckPointController
  // the arrow must be left untouched and not merely turned back to a similar pose.
  const Quat before = objectAt(*engine, "Arrow").rotation();
  runFrames(*engine, 2);
  EXPECT_EQ(objectAt(*engine, "Arrow").rotation(), before);
}

TEST(VehicleEffects, TheIntroCameraHandsTheControlsOverAtItsEnd) {
  resetStatics();
  // Set before the scene loads, because the parking start that hides the controls reads the mode
  // during the first frames.
  MConstants::CurrentGameMode = MConstants::GAME_MODES::TRUCK_PARKING;
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Session", "components": [
      {"type": "LevelsManager", "Buttons": ["HUD/Pause", "HUD/Reset"], "freeModeSpawnPoint": "Starts"},
      {"type": "PlayerVehicleSpawner", "selectableVehicles": [{"template": "PhysTruck"}]},
      {"type": "ReadyToGO", "rcMobileButton": "Controls"}]},
    {"name": "Starts", "children": [{"name": "S0"}, {"name": "S1", "position": [0, 0, 10]}]},
    {"name": "Controls", "components": [{"type": "DrivingControls", "gasButton": "Controls/Gas", "brakeButton": "Controls/Brake"}],
     "children": [{"name": "Gas", "components": [{"type": "DrivingButton"}]}, {"name": "Brake", "components": [{"type": "DrivingButton"}]}]},
    {"name": "HUD", "children": [{"name": "Pause", "components": [{"type": "Image"}]}, {"name": "Reset", "components": [{"type": "Image"}]}]},
    {"name": "IntroCam", "components": [{"type": "CutSceneCamera"}]}
  ]})");
  runFrames(*engine, 2);
  auto* controls = objectAt(*engine, "Controls").getComponent<DrivingControls>();
  auto* pause = objectAt(*engine, "HUD/Pause").getComponent<Image>();
  // These stop the test if the start did not switch things off, since otherwise finding them on
  // after the camera's end would prove nothing.
  ASSERT_FALSE(pause->enabled());  // the parking start hides them
  ASSERT_FALSE(controls->enabled());
  // Called directly instead of waiting for the intro to play out. Everything checked below has to
  // change within this one call, as no frame runs in between.
  objectAt(*engine, "IntroCam").getComponent<CutSceneCamera>()->CameraEnd();
  EXPECT_TRUE(controls->enabled());
  EXPECT_TRUE(objectAt(*engine, "Controls/Gas").shownSelf());
  EXPECT_FALSE(objectAt(*engine, "IntroCam").shownSelf());
  EXPECT_TRUE(MConstants::isGameStarted);
  EXPECT_TRUE(pause->enabled());
  EXPECT_TRUE(objectAt(*engine, "HUD/Reset").getComponent<Image>()->enabled());
  resetStatics();
}

}  // namespace
}  // namespace qm::test
