// Pick-up stops driven with the real truck: the ring, the hand-over to the
// cut-scene and back on the game clock, a drive-through that leaves the stop
// ready, and the walking passenger figure.

#include "missions/PassengersSitting.h"
#include "missions/PickPassengers.h"
#include "platform/anim/animator.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/MConstants.h"
#include "tests/support/fixture.h"
#include "tests/support/gameplay_fixture.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

class PickUpStop : public GameplayScene {
 protected:
  // Every test gets a freshly loaded level, since a stop that has fired stays used up.
  void SetUp() override { startScene("PickLevel", Mode::LEVEL, 1); }
  // This level has its truck in the scene, found by its path, where the hazard yard uses a spawned
  // one.
  SceneObject& truck() { return objectAt(*engine, "PhysTruck"); }
  PickPassengers& stop(const std::string& name) {
    return *objectAt(*engine, "Levels/PickUp/" + name).getComponent<PickPassengers>();
  }
  Image& ring() { return *objectAt(*engine, "HUD/PickProgress/Ring").getComponent<Image>(); }
  void driveTo(std::vector<std::string> paths, float speed = 35) {
    std::vector<Ref<SceneObject>> targets;
    for (const auto& p : paths) targets.emplace_back(objectAt(*engine, p));
    auto* driver = truck().getComponent<AIDriver>();
    // The speed is set before the targets, so the driver sets off at the wanted pace.
    driver->targetSpeed = speed;
    driver->followTargets(targets);
  }
};

TEST_F(PickUpStop, HoldingStillFillsTheRingAndTheStopHandsTheTruckToTheCutSceneFor13Seconds) {
  driveTo({"Levels/PickUp/Stop"});
  // isReady marks the truck as being in the stop and check marks the stop as fired; the time
  // between the two is how long the ring takes to fill.
  EXPECT_TRUE(runUntil(*engine, 30, [&] { return stop("Stop").isReady; }));
  const double entered = engine->time();
  EXPECT_TRUE(objectAt(*engine, "HUD/PickProgress").shown());
  EXPECT_TRUE(ring().object().shown());
  EXPECT_TRUE(runUntil(*engine, 5, [&] { return stop("Stop").check; }));
  const double fired = engine->time();
  // 8/3 a second: full after 0.37 s; the stop fires in the frame after the step that filled it.
  EXPECT_NEAR(fired - entered, 0.38, 0.03);

  EXPECT_FALSE(truck().shownSelf());
  EXPECT_FALSE(truck().getComponent<VehicleController>()->canControl);
  EXPECT_TRUE(truck().getComponent<RigidBody>()->isKinematic());
  EXPECT_EQ(truck().getComponent<RigidBody>()->constraints(), 26);
  EXPECT_FALSE(ring().object().shown());
  EXPECT_TRUE(objectAt(*engine, "CutScenes/Load").shown());
  EXPECT_TRUE(objectAt(*engine, "Sounds/Pick").shown());
  EXPECT_TRUE(objectAt(*engine, "HUD/Fade").shown());
  EXPECT_FALSE(objectAt(*engine, "Levels/PickUp/Bin").shown());
  // The cameras are swapped through their Camera components, so what is checked is enabled and not
  // whether the objects are shown.
  EXPECT_TRUE(objectAt(*engine, "CutScenes/Load/Cam").getComponent<Camera>()->enabled());
  EXPECT_FALSE(objectAt(*engine, "MainCamera").getComponent<Camera>()->enabled());
  // With its collider off the stop can no longer be entered, which keeps it from firing again when
  // the truck reappears on the same place.
  EXPECT_FALSE(objectAt(*engine, "Levels/PickUp/Stop").getComponent<Collider>()->enabled());
  EXPECT_FALSE(objectAt(*engine, "Levels/PickUp/Stop").getComponent<MeshRenderer>()->enabled());

  // Checked at 12.95 s and then from frame to frame, so both an early and a late return of the
  // truck are caught.
  EXPECT_TRUE(runUntil(*engine, 14, [&] { return engine->time() >= fired + 12.95; }));
  EXPECT_FALSE(truck().shownSelf());
  EXPECT_TRUE(runUntil(*engine, 1, [&] { return truck().shownSelf(); }));
  const double back = engine->time();
  EXPECT_NEAR(back - fired, 13.0, 0.02);
  EXPECT_FALSE(objectAt(*engine, "CutScenes/Load").shown());
  EXPECT_FALSE(objectAt(*engine, "Sounds/Pick").shown());
  EXPECT_TRUE(objectAt(*engine, "Levels/PickUp/Load").shown());
  // Control returns one frame later.
  EXPECT_FALSE(truck().getComponent<VehicleController>()->canControl);
  // The pick-up is recorded together with the return of control, not when the truck reappears.
  EXPECT_FALSE(MConstants::isPassengerPicked);
  engine->frame(1.0 / 60.0);
  EXPECT_TRUE(truck().getComponent<VehicleController>()->canControl);
  EXPECT_FALSE(truck().getComponent<RigidBody>()->isKinematic());
  EXPECT_EQ(truck().getComponent<RigidBody>()->constraints(), 0);
  EXPECT_TRUE(MConstants::isPassengerPicked);
  EXPECT_TRUE(objectAt(*engine, "MainCamera").getComponent<Camera>()->enabled());
  EXPECT_FALSE(objectAt(*engine, "CutScenes/Load/Cam").getComponent<Camera>()->enabled());

  // The stop never fires twice; the level is won at its finish.
  driveTo({"Levels/PickUp/P1", "Levels/PickUp/Finish"});
  EXPECT_TRUE(runUntil(*engine, 60, [&] { return objectAt(*engine, "LevelEnd").shown(); }));
  EXPECT_TRUE(MConstants::isPlayerWin);
  EXPECT_FALSE(MConstants::isPassengerMissed);
}

TEST_F(PickUpStop, AStopTakesTheCameraOutOfFirstPersonAndGivesItBackWithControl) {
  VehicleCamera& camera = *engine->system<VehicleKit>().camera();
  camera.setTarget(Ref<SceneObject>(truck()));
  // First person is chosen before the drive, so the stop has a view to take away and later give
  // back.
  camera.setView(static_cast<std::int32_t>(CameraView::FirstPerson));
  ASSERT_TRUE(camera.isFirstPerson());
  driveTo({"Levels/PickUp/Stop"});
  EXPECT_TRUE(runUntil(*engine, 30, [&] { return stop("Stop").check; }));
  const double fired = engine->time();
  EXPECT_FALSE(camera.isFirstPerson());
  // camChanged is how the stop remembers that it switched the view; it is cleared once the view is
  // restored.
  EXPECT_TRUE(stop("Stop").camChanged);
  // The view comes back with control, one frame after the truck reappears at 13 s, hence the
  // margin and the extra frame.
  EXPECT_TRUE(runUntil(*engine, 14, [&] { return engine->time() >= fired + 13.05; }));
  engine->frame(1.0 / 60.0);
  EXPECT_TRUE(camera.isFirstPerson());
  EXPECT_FALSE(stop("Stop").camChanged);
}

TEST_F(PickUpStop, UnderThePauseScaleTheStopStillEndsAfter13GameSeconds) {
  driveTo({"Levels/PickUp/Stop"});
  EXPECT_TRUE(runUntil(*engine, 30, [&] { return stop("Stop").check; }));
  const double fired = engine->time();
  engine->setTimeScale(0.001);
  const double realAtFire = engine->realtime();
  // Frames of one real second move the game clock by 0.001 s each, so the wait takes about 13,000
  // of them and ends well within the 0.01 s tolerance.
  EXPECT_TRUE(runUntil(*engine, 14, [&] { return truck().shownSelf(); }, 1.0));
  EXPECT_NEAR(engine->time() - fired, 13.0, 0.01);
  // 13 game seconds at 0.001 are 13,000 real ones; a stop timed on the real clock would have ended
  // after 13.
  EXPECT_GT(engine->realtime() - realAtFire, 12900.0);
}

TEST_F(PickUpStop, DrivingThroughWithoutStayingEmptiesTheRingAndLeavesTheStopReady) {
  // The gate hangs at cab height: only the cab passes through it, for about 0.25 s.
  driveTo({"Levels/PickUp/Gate", "Levels/PickUp/Beyond"}, 50);
  float most = 0;
  EXPECT_TRUE(runUntil(*engine, 30, [&] {
        // The ring is read only while the truck is in the gate, because it is emptied on leaving
        // and the peak would be lost.
        if (stop("Gate").isReady) most = std::max(most, ring().fillAmount());
        // isReady is also false before the truck arrives, so a filled ring must have been seen
        // first for this to mean that it has left.
        return most > 0 && !stop("Gate").isReady;
      }));
  // About 0.25 s at 8/3 a second fills some 0.67 of the ring: clearly started, but short of full.
  EXPECT_GT(most, 0.2f);
  EXPECT_LT(most, 0.99f);
  EXPECT_EQ(ring().fillAmount(), 0.0f);
  EXPECT_FALSE(ring().object().shown());
  EXPECT_FALSE(stop("Gate").check);
  EXPECT_TRUE(truck().shownSelf());
  EXPECT_TRUE(objectAt(*engine, "Levels/PickUp/Gate").getComponent<Collider>()->enabled());
}

TEST(PassengerFigure, WalksItsWaypointsAndStandsAtTheLast) {
  auto engine = makeEngine();
  // Walker has 3 units to A and 3 more to B, about 4 s at 1.5 a second, so the 8.5 s below leave
  // ample time. Stander has a waypoint but no canISit, and so must stay put.
  loadScene(*engine, R"({"objects": [
    {"name": "Ground", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "size": [50, 2, 50]}]},
    {"name": "Walker", "components": [{"type": "CharacterMover"}, {"type": "Animator"},
       {"type": "PassengersSitting", "canISit": true, "tt": ["A", "B"]}]},
    {"name": "Stander", "position": [5, 0, 0], "components": [{"type": "CharacterMover"}, {"type": "Animator"},
       {"type": "PassengersSitting", "tt": ["A"]}]},
    {"name": "A", "position": [0, 0, 3]},
    {"name": "B", "position": [3, 0, 3]}]})");
  SceneObject& walker = objectAt(*engine, "Walker");
  auto& figure = *walker.getComponent<PassengersSitting>();
  runSeconds(*engine, 0.5);
  EXPECT_TRUE(walker.getComponent<Animator>()->GetBool("walk"));
  EXPECT_NEAR(walker.position().z, 0.75f, 0.1f);  // 1.5 units a second
  runSeconds(*engine, 8);
  // The figure clears canISit itself on reaching the last waypoint, which is also what stops the
  // walk.
  EXPECT_FALSE(figure.canISit);
  EXPECT_TRUE(figure.isComplete);
  EXPECT_FALSE(walker.getComponent<Animator>()->GetBool("walk"));
  // Height is left out of the distance. The figure stops once it is near enough to the waypoint,
  // so it need not stand exactly on it.
  EXPECT_LT(glm::distance(Vec2(walker.position().x, walker.position().z), Vec2(3, 3)), 0.33f);
  EXPECT_EQ(objectAt(*engine, "Stander").position(), Vec3(5, 0, 0));
}

}  // namespace
}  // namespace qm::test
