// The level start with a real truck: where the truck goes in each mode, what it
// is handed to, the start sequence, the parking drag rule, the reset, and the
// freeze at the level end.

#include "level/DirectionalArrow.h"
#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/ReadyToGO.h"
#include "level/Timer.h"
#include "missions/CheckPointController.h"
#include "monetisation/AdsManager.h"
#include "platform/core/registry.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/follow_target.h"
#include "platform/vehicle/minimap.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_collider.h"
#include "session/MConstants.h"
#include "tests/support/fixture.h"
#include "tests/support/gameplay_fixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

using Mode = MConstants::GAME_MODES;

// Takes the ad manager's place and writes down what it is asked, in order, instead of passing it
// on, so a test can compare whole call sequences.
class CountingAds : public AdsManager {
 public:
  int resetAsks = 0;
  // The reply to every reset ad request. No test here changes it, so the caller is told yes each
  // time.
  bool answer = true;
  std::vector<std::string> calls;
  void RequestBanner() override { calls.push_back("RequestBanner"); }
  void setPosition(bool gamePlay) override { calls.push_back(gamePlay ? "setPosition(true)" : "setPosition(false)"); }
  void RequestInterstitial() override { calls.push_back("RequestInterstitial"); }
  // Counted apart from the other requests, so it leaves no entry in the recorded call list.
  bool ShowPlacementAdForReset() override {
    ++resetAsks;
    return answer;
  }
  static void reflect(TypeBuilder<CountingAds>&) {}
};

// Wraps the gameplay scene with shortcuts to the truck and its controls. The shortcuts look things
// up on each call, so after a second start in the same test they reach the new scene's objects.
class TruckLevel : public GameplayScene {
 protected:
  // Fills a Setup and hands it to startScene. A test may call it repeatedly, as the parking loop
  // does with its 24 seeds; the accessors below are usable only after the first call.
  void start(Mode mode, int level = 1, std::uint64_t seed = 1, bool withAds = false) {
    Registry::global().add<CountingAds>("CountingAds");
    Setup setup;
    setup.mode = mode;
    setup.level = level;
    setup.seed = seed;
    if (withAds) {
      // Runs before the scene is loaded, so the ad manager already exists when the scene's own
      // starts look for one. Without the keepAcrossLoads call the load would take the object away
      // again.
      setup.beforeLoad = [this](Engine& e) {
        SceneObject& o = e.createObject("Ads");
        ads = &o.addComponent<CountingAds>();
        e.keepAcrossLoads(o);
      };
    }
    startScene("TestTruckLevel", setup);
  }
  PlayerVehicleSpawner& spawner() { return *PlayerVehicleSpawner::instance; }
  SceneObject& truck() { return spawnedTruck(); }
  VehicleController& vehicle() { return vehicleOf(truck()); }
  DrivingControls& controls() { return *objectAt(*engine, "Controls").getComponent<DrivingControls>(); }
  // Not owned: the component belongs to the engine. It stays null unless the test starts with ads,
  // and must not be used once that engine is gone.
  CountingAds* ads = nullptr;
};

TEST_F(TruckLevel, ACampaignTruckStartsAtTheLevelsMarkerAndIsHandedOver) {
  start(Mode::LEVEL, 1);
  ASSERT_TRUE(spawner().player);
  EXPECT_NEAR(glm::distance(truck().position(), Vec3(10, 1, 20)), 0.0f, 0.5f);
  EXPECT_NEAR(truck().eulerAngles().y, 90.0f, 1.0f);
  EXPECT_FALSE(objectAt(*engine, "Levels/L1/Start").shownSelf());
  EXPECT_TRUE(vehicle().allowDrivingInput);
  // The camera follows the vehicle component, while the minimap and the follower below are given
  // the truck's scene object, so the pointers compared differ.
  EXPECT_EQ(engine->system<VehicleKit>().camera()->target.get(), &vehicle());
  EXPECT_TRUE(controls().drives(vehicle()));
  EXPECT_EQ(objectAt(*engine, "MiniMap").getComponent<Minimap>()->target.get(), &truck());
  auto* follower = objectAt(*engine, "Follower").getComponent<FollowTarget>();
  EXPECT_TRUE(follower->enabled());
  EXPECT_EQ(follower->target.get(), &truck());
  EXPECT_FALSE(MConstants::startGarbagePick);
}

// The level passed in is always 1, but the drawn start is written back to CurrentLevelNumber,
// which is where the test reads it.
TEST_F(TruckLevel, ParkingDrawsAStartOtherThanTheFirstAndShowsItsFirstBay) {
  std::set<int> drawn;
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    start(Mode::TRUCK_PARKING, 1, seed);
    const int r = MConstants::CurrentLevelNumber;
    drawn.insert(r);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 4);
    // The draw is used directly as a zero-based child index. Since it runs from 1 to 4, child 0 is
    // never chosen; a draw of 3 means the fourth start point and bay B3.
    const SceneObject& startPoint = objectAt(*engine, "Starts").child(static_cast<std::size_t>(r));
    // The truck is placed one unit above its point, and half a unit of tolerance leaves room for
    // it to settle.
    EXPECT_NEAR(glm::distance(truck().position(), startPoint.position() + Vec3(0, 1, 0)), 0.0f, 0.5f) << seed;
    EXPECT_TRUE(objectAt(*engine, "Bays/B" + std::to_string(r)).shownSelf());
    EXPECT_FALSE(objectAt(*engine, "Bays/B0").shownSelf());
    EXPECT_TRUE(vehicle().semiAutomaticGear);
    EXPECT_FALSE(vehicle().neutralGear);
    EXPECT_EQ(vehicle().maxSpeed, 80.0f);
    EXPECT_FALSE(engine->system<VehicleKit>().camera()->allowFirstPerson);
    // The arrow turns to the first bay half a second in.
    EXPECT_FALSE(DirectionalArrow::instance->target);
    // Just past the half second, so the arrow's delayed turn has happened by now.
    runSeconds(*engine, 0.55);
    EXPECT_EQ(DirectionalArrow::instance->target.get(), &objectAt(*engine, "Bays/B" + std::to_string(r)));
  }
  // Equality with the full set also fails when one of the four starts is never drawn, which the
  // range checks in the loop would let through.
  EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4}));
}

TEST_F(TruckLevel, FreeRoamStartsAtOneOfItsPoints) {
  std::set<float> zs;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    start(Mode::FREE, 1, seed);
    // Rounding folds small differences in the resting place into one value, so twelve seeds leave
    // just the two start points in the set.
    zs.insert(std::round(truck().position().z));
  }
  EXPECT_EQ(zs, (std::set<float>{-80, -50}));
}

TEST_F(TruckLevel, TheStartButtonHandsTheControlsOverInTheSameFrame) {
  start(Mode::LEVEL, 1);
  EXPECT_FALSE(MConstants::isGameStarted);
  EXPECT_TRUE(objectAt(*engine, "MissionPanel").shownSelf());
  EXPECT_FALSE(controls().enabled());
  EXPECT_FALSE(objectAt(*engine, "Controls/Gas").shownSelf());
  // No frame runs between this call and the checks below, so a hand-over put off to the next
  // update would fail them.
  objectAt(*engine, "Session").getComponent<ReadyToGO>()->StartGame();
  EXPECT_TRUE(MConstants::isGameStarted);
  EXPECT_FALSE(objectAt(*engine, "MissionPanel").shownSelf());
  EXPECT_TRUE(controls().enabled());
  EXPECT_TRUE(objectAt(*engine, "Controls/Gas").shownSelf());
  // Nitro stays hidden even though the gas pedal appears: the hand-over does not simply show every
  // control.
  EXPECT_FALSE(objectAt(*engine, "Controls/Nitro").shownSelf());
  EXPECT_FALSE(objectAt(*engine, "HUD/Fade").shownSelf());
}

TEST_F(TruckLevel, HandedOverControlsShowTheGearButtonInParkingOnly) {
  // Parking has no start button: its intro ends with the same hand-over (Counter).
  struct Case {
    Mode mode;
    bool gear;
  };
  for (const Case c : {Case{Mode::TRUCK_PARKING, true}, Case{Mode::LEVEL, false}, Case{Mode::FREE, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    start(c.mode, 1);
    EXPECT_FALSE(objectAt(*engine, "Controls/Gear").shownSelf());
    // Puts the truck in a gear other than 0 first. Otherwise the parking check for gear 0 could
    // pass without the hand-over having changed anything.
    vehicle().changeGear(1);
    const std::int32_t before = vehicle().currentGear;
    ASSERT_NE(before, 0);
    // Called directly in all three modes, so the only difference between the cases is the game
    // mode.
    objectAt(*engine, "Session").getComponent<ReadyToGO>()->Counter();
    ASSERT_TRUE(controls().enabled());
    EXPECT_EQ(objectAt(*engine, "Controls/Gear").shownSelf(), c.gear);
    EXPECT_EQ(vehicle().currentGear, c.gear ? 0 : before) << "parking starts in first gear";
    if (!c.gear) continue;
    // The gear button is how a mouse or touch player reverses.
    controls().toggleGear();
    EXPECT_EQ(vehicle().currentGear, -1);
  }
}

// Asks for a scene change in its first frame, as the menu's play button does.
class SceneSwitch : public Component {
  QM_COMPONENT(SceneSwitch, Component)
  std::string scene;
  bool background = false;
  void onUpdate(float) override {
    if (asked_) return;
    // Set before the request, so updates that still come while a background load is under way do
    // not ask again.
    asked_ = true;
    if (background) {
      engine().loadSceneInBackground(scene);
    } else {
      engine().loadScene(scene);
    }
  }

 private:
  bool asked_ = false;
};
// The names given here are the keys that the scene text in the next test uses, so the two must
// change together.
void SceneSwitch::reflect(TypeBuilder<SceneSwitch>& t) {
  t.field("scene", &SceneSwitch::scene).field("background", &SceneSwitch::background);
}

TEST_F(TruckLevel, TheFrameThatPutsTheSceneInPlaceEndsWithItsStartsDone) {
  // The picture drawn after that frame is what the start sequence set up: the
  // mission panel and no driving control, not every control the scene file shows.
  Registry::global().add<SceneSwitch>();
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "loaded in the background" : "loaded at the end of the frame");
    // This test does not go through start, so it clears the statics itself and then sets mode and
    // level; in the other order the reset could wipe them.
    resetStatics();
    MConstants::CurrentGameMode = Mode::LEVEL;
    MConstants::CurrentLevelNumber = 1;
    engine = makeEngine();
    loadScene(*engine, std::string(R"({"objects": [{"name": "Menu", "components": [{"type": "SceneSwitch",
      "scene": "TestTruckLevel", "background": )") + (background ? "true" : "false") + "}]}]}");
    // Stops after the very frame in which the scene name changes. One more frame would give late
    // starts time to finish and hide the error this test looks for. Ten frames is the limit if the
    // load never completes.
    for (int i = 0; i < 10 && engine->sceneName() != "TestTruckLevel"; ++i) engine->frame(1.0 / 60.0);
    ASSERT_EQ(engine->sceneName(), "TestTruckLevel");
    for (const char* c : {"Gas", "Brake", "Left", "Right", "Wheel", "Handbrake", "Nitro", "Gear"})
      EXPECT_FALSE(shown(std::string("Controls/") + c)) << c;
    EXPECT_TRUE(shown("MissionPanel"));
  }
}

TEST_F(TruckLevel, IntroShotsPlayTwoRealSecondsEachUntilTheFourth) {
  start(Mode::LEVEL, 1);
  // Game time all but stands still, so a wait counted in game seconds would never end within this
  // test.
  engine->setTimeScale(0.001);  // the intro waits in real time
  // The counter is static and outlives a scene, so it is set to zero to make the sequence begin at
  // its first shot.
  ReadyToGO::count = 0;
  objectAt(*engine, "Session").getComponent<ReadyToGO>()->readyToGo();
  auto shownNow = [&](const std::string& p) { return objectAt(*engine, p).shownSelf(); };
  EXPECT_TRUE(shownNow("Captions/C0"));
  EXPECT_TRUE(shownNow("Levels/L1/Cam1"));
  // At sixty frames a second, 121 frames are about 2.02 s: just over the first shot.
  runFrames(*engine, 121);
  EXPECT_FALSE(shownNow("Captions/C0"));
  EXPECT_TRUE(shownNow("Captions/C1"));
  EXPECT_TRUE(shownNow("Levels/L1/Cam2"));
  EXPECT_FALSE(shownNow("Levels/L1/Cam1"));
  // That makes 361 frames, about 6.02 s, which lands in the fourth shot.
  runFrames(*engine, 240);  // shots 3 and 4 have no camera of their own
  EXPECT_TRUE(shownNow("Captions/C3"));
  EXPECT_FALSE(shownNow("Levels/L1/Cam2"));
  EXPECT_FALSE(controls().enabled());
  // At 482 frames, about 8.03 s, four shots of two seconds are over and the controls are handed
  // over.
  runFrames(*engine, 121);
  EXPECT_TRUE(controls().enabled());
  EXPECT_FALSE(shownNow("Captions/C3"));
  EXPECT_EQ(ReadyToGO::count, 4);
}

TEST_F(TruckLevel, OpponentsStartOneAndAHalfSecondsApart) {
  start(Mode::LEVEL, 1);
  Level& level = *LevelsManager::Current();
  // This call sets the opponents off, and the times below count from it.
  level.DeActiveCameras();
  auto driving = [&](const char* car) {
    return objectAt(*engine, std::string("Levels/L1/") + car).getComponent<AIDriver>()->enabled();
  };
  engine->frame(1.0 / 60.0);
  EXPECT_TRUE(driving("AI1"));
  EXPECT_FALSE(driving("AI2"));
  // About 1.47 s with the single frame above, still short of the second car's 1.5 s.
  runSeconds(*engine, 1.45);
  EXPECT_FALSE(driving("AI2"));
  runSeconds(*engine, 0.1);
  EXPECT_TRUE(driving("AI2"));
  EXPECT_FALSE(driving("AI3"));
  // About 3.07 s in total, just past two gaps of 1.5 s, so the third car is driving too.
  runSeconds(*engine, 1.5);
  EXPECT_TRUE(driving("AI3"));
}

TEST_F(TruckLevel, ParkingDragStopsTheTruckWhenThePlayerLetsGo) {
  start(Mode::TRUCK_PARKING, 1);
  RigidBody& body = *vehicle().rigidBody();
  runSeconds(*engine, 0.1);
  // Read while the game has not started. The later check that it was not already 5 shows that the
  // drag really changed.
  const float before = body.drag();
  // No driving input is given after this, which is the let-go case.
  MConstants::isGameStarted = true;
  runSeconds(*engine, 0.1);
  EXPECT_FLOAT_EQ(body.drag(), 5.0f);
  EXPECT_NE(before, 5.0f);
}

TEST_F(TruckLevel, ResetPutsTheTruckAboveTheResetPointAndAsksForAnAdEverySecondTimeInFreeRoam) {
  start(Mode::FREE, 1, 1, /*withAds=*/true);
  struct Step {
    int asks;
    bool paused;
  };
  // One row per reset, with the running total of requests: the first and third ask for nothing,
  // the second and fourth bring the total to 1 and then 2.
  const Step steps[] = {{0, false}, {1, true}, {1, false}, {2, true}};
  for (const Step& s : steps) {
    // Hidden again before each reset, so a visible pause panel can only come from the reset that
    // follows.
    objectAt(*engine, "Pause").setShown(false);
    spawner().ResetCar();
    EXPECT_EQ(ads->resetAsks, s.asks);
    EXPECT_EQ(objectAt(*engine, "Pause").shownSelf(), s.paused);
  }
  // No frame has run since the last reset, so neither gravity nor the wheels have moved the truck
  // and the tolerance can be tight.
  EXPECT_NEAR(glm::distance(vehicle().rigidBody()->object().position(), Vec3(0, 3, -30)), 0.0f, 0.01f);
  EXPECT_NEAR(truck().eulerAngles().y, 180.0f, 0.5f);
  EXPECT_EQ(vehicle().rigidBody()->velocity(), Vec3(0, 0, 0));
}

TEST_F(TruckLevel, TheSpawnMovesTheBannerToItsGameplayPlaceAndLoadsAnInterstitial) {
  start(Mode::LEVEL, 1, 1, /*withAds=*/true);
  // The ad manager's own start asks for the first interstitial; the spawner follows.
  EXPECT_THAT(ads->calls, ::testing::ElementsAre("RequestInterstitial", "RequestBanner", "setPosition(true)",
                                                 "RequestInterstitial"));
}

TEST_F(TruckLevel, ATruckOnItsSideIsPutBackOnItsWheelsByTheReset) {
  start(Mode::LEVEL, 1);
  SceneObject& t = vehicle().rigidBody()->object();
  // A quarter turn about the forward axis makes the truck's up direction horizontal, so its dot
  // product with world up starts near 0.
  t.setRotation(glm::angleAxis(glm::radians(90.0f), kForward));
  runSeconds(*engine, 2);
  ASSERT_LT(glm::dot(t.up(), kUp), 0.5f);  // lying on its side
  spawner().ResetCar();
  runSeconds(*engine, 3);
  // A dot product of 0.99 allows about 8 degrees of tilt. The wheel check below also rules out a
  // truck that is upright but hanging in the air.
  EXPECT_GT(glm::dot(t.up(), kUp), 0.99f);
  for (WheelCollider* w : vehicle().wheels()) EXPECT_TRUE(w->isGrounded()) << w->object().name();
}

TEST_F(TruckLevel, WithoutAResetPointTheResetDoesNothing) {
  start(Mode::LEVEL, 1);
  CheckPointController* points = CheckPointController::instance.get();
  // Clears only the controller's reference, which is what the reset has to notice.
  points->resetPoint.reset();
  const Vec3 before = truck().position();
  spawner().ResetCar();
  // Exact equality is fair here because no frame runs between the two readings.
  EXPECT_EQ(truck().position(), before);
}

TEST_F(TruckLevel, TheLevelEndKillsTheEngineAndFreezesTheTruckASecondLater) {
  start(Mode::LEVEL, 1);
  // Set before GameOver, so the level ends as a win.
  MConstants::isPlayerWin = true;
  HudMenuManager::instance->GameOver();
  EXPECT_FALSE(vehicle().engineRunning);
  EXPECT_TRUE(controls().handbrakeOnGameOver);
  EXPECT_FALSE(objectAt(*engine, "MiniMap").shownSelf());
  // Stops just short of the one-second delay; the next step carries on to 1.05 s.
  runSeconds(*engine, 0.95);
  EXPECT_FALSE(vehicle().rigidBody()->isKinematic());
  runSeconds(*engine, 0.1);
  EXPECT_TRUE(vehicle().rigidBody()->isKinematic());
}

TEST_F(TruckLevel, TheScenesSingletonsReadEmptyOnceTheSceneIsGone) {
  start(Mode::LEVEL, 1, 1, /*withAds=*/true);
  // Holds functions rather than values, so each singleton is read afresh in both loops. Stored
  // results would still say present after the engine is gone.
  const std::vector<std::pair<const char*, std::function<bool()>>> singletons = {
      {"LevelsManager", [] { return static_cast<bool>(LevelsManager::instance); }},
      {"HudMenuManager", [] { return static_cast<bool>(HudMenuManager::instance); }},
      {"PlayerVehicleSpawner", [] { return static_cast<bool>(PlayerVehicleSpawner::instance); }},
      {"CheckPointController", [] { return static_cast<bool>(CheckPointController::instance); }},
      {"DirectionalArrow", [] { return static_cast<bool>(DirectionalArrow::instance); }},
      {"Timer", [] { return static_cast<bool>(Timer::Instance); }},
      {"AdsManager", [] { return static_cast<bool>(AdsManager::instance); }},
  };
  for (const auto& [name, present] : singletons) EXPECT_TRUE(present()) << name << " while the scene runs";
  // Destroys the engine with all its objects, including the ad manager that was kept across loads.
  engine.reset();
  for (const auto& [name, present] : singletons) EXPECT_FALSE(present()) << name << " after the engine is gone";
}

}  // namespace
}  // namespace qm::test
