// Checkpoint routes and lap races with the real truck: who a checkpoint reacts
// to, the pick point that stays, and the finish area's rules on the game clock.

#include "level/DriveReadout.h"
#include "level/HudMenuManager.h"
#include "level/MinimapMarks.h"
#include "level/LevelsManager.h"
#include "missions/CheckPoint.h"
#include "missions/CheckPointController.h"
#include "missions/ExplosionController.h"
#include "missions/FinishLineController.h"
#include "missions/FinishPointMechanism.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/ui/text.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/ai_opponent.h"
#include "platform/vehicle/minimap.h"
#include "platform/vehicle/vehicle_controller.h"
#include "session/MConstants.h"
#include "tests/support/fixture.h"
#include "tests/support/gameplay_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qm::test {
namespace {

// Tests reach the level in two ways. Driving the truck with its AI driver sends it through the
// trigger volumes by physics, while calling onTriggerEnter by hand with a chosen collider skips
// physics, so a crossing can be repeated exactly as often as a test needs.
class Route : public GameplayScene {
 protected:
  // Tests on the objects under Levels/Route pass 1 and tests on those under Levels/Race pass 2.
  // Loops call this again for each case, so anything fetched from the scene has to be looked up
  // after it.
  void start(int level) { startScene("RouteLevel", Mode::LEVEL, level); }
  SceneObject& truck() { return objectAt(*engine, "PhysTruck"); }
  // Looks up the targets and hands them to the AI driver, which only sets the drive up. The truck
  // moves while frames run, so callers follow this with runUntil.
  void driveTo(std::vector<std::string> paths) {
    std::vector<Ref<SceneObject>> targets;
    for (const auto& p : paths) targets.emplace_back(objectAt(*engine, p));
    truck().getComponent<AIDriver>()->followTargets(targets);
  }
  // Reads the static instance at each call, so a test that starts the level again gets the present
  // controller and not one from the scene before. It dereferences without a check, so start has to
  // come first.
  FinishLineController& line() { return *FinishLineController::instance; }
};

// Covers both sides of the filter: the same checkpoint ignores the truck's Trigger collider and
// then reacts when the whole truck drives in.
TEST_F(Route, OnlyThePlayersColliderCountsAndAnAIFinishPointIgnoresThePlayer) {
  start(1);
  CheckPoint& first = *objectAt(*engine, "Levels/Route/P1").getComponent<CheckPoint>();
  // The truck's second collider, tagged "PlayerTrigger", changes nothing.
  first.onTriggerEnter(*objectAt(*engine, "PhysTruck/Trigger").getComponent<Collider>());
  // Had the collider been accepted, P1 would now be hidden and the target would be P2's spot, as
  // the drive below shows.
  EXPECT_TRUE(objectAt(*engine, "Levels/Route/P1").shown());
  EXPECT_EQ(CheckPointController::instance->targetCheckPoint.get(), &objectAt(*engine, "Levels/Route/P1/Spot"));

  driveTo({"Levels/Route/P1"});
  // The result is checked because runUntil also returns when its limit of 20 runs out, so a truck
  // that does not arrive fails here.
  EXPECT_TRUE(runUntil(*engine, 20, [&] { return !objectAt(*engine, "Levels/Route/P1").shown(); }));
  // The truck has driven through the AI finish point on the way.
  EXPECT_TRUE(objectAt(*engine, "Levels/Route/AIPoint").shown());
  // The checkpoint hides its own object, not the truck that entered it.
  EXPECT_TRUE(truck().shownSelf());
  EXPECT_EQ(CheckPointController::instance->targetCheckPoint.get(), &objectAt(*engine, "Levels/Route/P2/Spot"));
  // The marker has to be P2's child and also stand at P2's Spot. Either check alone would miss a
  // marker that was moved without being reparented, or reparented without being moved.
  EXPECT_EQ(objectAt(*engine, "Levels/Route/P2/Marker").parent(), &objectAt(*engine, "Levels/Route/P2"));
  EXPECT_NEAR(glm::distance(objectAt(*engine, "Levels/Route/P2/Marker").position(),
                            objectAt(*engine, "Levels/Route/P2/Spot").position()),
              0.0f, 1e-4f);
}

TEST_F(Route, TheHudCountsThePointsPassedOutOfTheRouteAndShowsSpeedAndGear) {
  start(1);
  SceneObject& hud = engine->createObject("Readout");
  auto label = [&](const char* name) -> Text& { return engine->createObject(name, &hud).addComponent<Text>(); };
  Text& speed = label("Speed");
  Text& gear = label("Gear");
  Text& count = label("Count");
  auto& readout = hud.addComponent<DriveReadout>();
  // The labels are wired before the first frame runs, so the readout's first update already has
  // them.
  readout.speedText = Ref<Text>(speed);
  readout.gearText = Ref<Text>(gear);
  readout.checkpointText = Ref<Text>(count);
  // The panel the readout shows or hides is the hud object itself here, which is why hud's own
  // shown state is checked at the start and at the end.
  readout.checkpoints = Ref<SceneObject>(hud);
  engine->frame(1.0 / 60.0);
  // P1, the pick point P2 and the finish; the AI's finish point is not the player's.
  EXPECT_EQ(readout.totalPoints(), 3);
  EXPECT_EQ(count.text, "0 / 3");
  EXPECT_TRUE(hud.shown());
  driveTo({"Levels/Route/P1"});
  EXPECT_TRUE(runUntil(*engine, 20, [&] { return !objectAt(*engine, "Levels/Route/P1").shown(); }));
  // One more frame lets the readout catch up, because in the frame that hid P1 it may have been
  // updated before the checkpoint was.
  engine->frame(1.0 / 60.0);
  EXPECT_EQ(count.text, "1 / 3");
  const VehicleController& v = *truck().getComponent<VehicleController>();
  // The sign is dropped and the value rounded to the nearest whole number, so a speed of -12.6
  // reads "13 km/h".
  EXPECT_EQ(speed.text, std::to_string(static_cast<int>(std::lround(std::abs(v.speed())))) + " km/h");
  // currentGear counts from zero, so gear 0 reads "D1".
  EXPECT_EQ(gear.text, "D" + std::to_string(v.currentGear + 1));
  // Without a level route the panel goes.
  for (CheckPoint* p : engine->find("Levels")->getComponentsInChildren<CheckPoint>(true)) engine->destroy(p->object());
  // The check waits two frames, so the count need not drop in the very frame after the checkpoints
  // are destroyed.
  engine->frame(1.0 / 60.0);
  engine->frame(1.0 / 60.0);
  EXPECT_EQ(readout.totalPoints(), 0);
  EXPECT_FALSE(hud.shownSelf());
}

TEST_F(Route, TheMinimapMarksTheTargetAndTheRouteAheadOfIt) {
  start(1);
  SceneObject& display = engine->createObject("Map");
  auto& map = display.addComponent<Minimap>();
  map.target = Ref<SceneObject>(truck());
  auto& marks = display.addComponent<MinimapMarks>();
  // MinimapMarks writes the goal and the route into the map it is given. The test reads them back
  // from the map, not from the marks.
  marks.miniMap = Ref<Minimap>(map);
  engine->frame(1.0 / 60.0);
  const auto spot = [&](const char* path) { return objectAt(*engine, path).position(); };
  // P1's spot first, then the pick point's and the finish's.
  EXPECT_EQ(map.goal.get(), &objectAt(*engine, "Levels/Route/P1/Spot"));
  // An assertion that stops the test, since the indexing below would run past the end of a shorter
  // list. The current target counts as part of the route: P1's spot is both the goal and entry 0.
  ASSERT_EQ(map.route.size(), 3u);
  EXPECT_EQ(map.route[0], spot("Levels/Route/P1/Spot"));
  EXPECT_EQ(map.route[1], spot("Levels/Route/P2/Spot"));
  driveTo({"Levels/Route/P1"});
  EXPECT_TRUE(runUntil(*engine, 20, [&] { return !objectAt(*engine, "Levels/Route/P1").shown(); }));
  engine->frame(1.0 / 60.0);
  EXPECT_EQ(map.goal.get(), &objectAt(*engine, "Levels/Route/P2/Spot"));
  ASSERT_EQ(map.route.size(), 2u) << "the points passed are gone";
  // Passing P1 took it off the front of the list, so P2's spot moves from index 1 to index 0.
  EXPECT_EQ(map.route[0], spot("Levels/Route/P2/Spot"));
  // Once the level is over the map has no marks.
  MConstants::isGameOver = true;
  // Two points were still ahead a moment ago, so an empty route after this frame comes from the
  // game-over flag and not from a finished route.
  engine->frame(1.0 / 60.0);
  EXPECT_FALSE(map.goal);
  EXPECT_TRUE(map.route.empty());
}

TEST_F(Route, APickPointStaysAndHandsTheTargetOnAgainWhenEnteredAgain) {
  start(1);
  // This is the collider that counts as the player, unlike PhysTruck/Trigger in the first test.
  // The handler is called with it directly, so no driving is needed.
  Collider& body = *objectAt(*engine, "PhysTruck/Body").getComponent<Collider>();
  CheckPoint& pick = *objectAt(*engine, "Levels/Route/P2").getComponent<CheckPoint>();
  AudioSource& sound = *objectAt(*engine, "Sounds/PickAudio").getComponent<AudioSource>();
  // Stopping the sound and clearing the target undo what the first entry did, so the second pass
  // succeeds only if the second entry does the work again.
  for (int entry = 0; entry < 2; ++entry) {
    sound.Stop();
    CheckPointController::instance->targetCheckPoint.reset();
    pick.onTriggerEnter(body);
    // Only the Mesh child is hidden and the point itself stays shown, which lets it be entered
    // again. P1, by contrast, hides as a whole.
    EXPECT_TRUE(objectAt(*engine, "Levels/Route/P2").shown()) << entry;
    EXPECT_FALSE(objectAt(*engine, "Levels/Route/P2/Mesh").shown()) << entry;
    EXPECT_TRUE(sound.isPlaying()) << entry;
    EXPECT_EQ(CheckPointController::instance->targetCheckPoint.get(), &objectAt(*engine, "Levels/Route/Finish/Spot"));
    // The finish's box has to be on by now, because a disabled collider would not notice the truck
    // arriving.
    EXPECT_TRUE(objectAt(*engine, "Levels/Route/Finish").getComponent<BoxCollider>()->enabled());
  }
}

TEST_F(Route, TheFinishAreaHidesItsCylinderAfterTwoSecondsOfAValidStay) {
  // The second run slows the game clock to a thousandth, to show that the two seconds are counted
  // in game time.
  for (double scale : {1.0, 0.001}) {
    start(2);
    // Set by hand in place of a proper crossing. Without it the same entry would lose the level,
    // as the next test shows.
    line().isValidFinishLineCrossing = true;
    driveTo({"Levels/Race/FinishArea"});
    EXPECT_TRUE(runUntil(*engine, 30, [&] { return line().enterTime > 0; }));
    // Read once runUntil has stopped, so it can lie up to a frame after the entry itself. The
    // checks at 1.95 and 2.05 leave 0.05 on either side of two seconds for that.
    const double entered = engine->time();
    EXPECT_TRUE(objectAt(*engine, "HUD/ParkingProgress").shown());
    // The game counts as over from the moment of entry, not from the end of the two seconds.
    EXPECT_TRUE(MConstants::isGameOver);
    // The scale changes only after the entry, so the truck drives in at normal speed in both runs.
    engine->setTimeScale(scale);
    // At a scale of 0.001, frames of a sixtieth would need about 117000 of them to cover 1.95 game
    // seconds, against 117 at full speed. Whole-second frames keep the slow run short.
    const double dt = scale < 1 ? 1.0 : 1.0 / 60.0;
    EXPECT_TRUE(runUntil(*engine, 3, [&] { return engine->time() >= entered + 1.95; }, dt));
    EXPECT_TRUE(objectAt(*engine, "Levels/Race/FinishArea/Cylinder").shown()) << scale;
    EXPECT_TRUE(runUntil(*engine, 1, [&] { return engine->time() >= entered + 2.05; }, dt));
    EXPECT_FALSE(objectAt(*engine, "Levels/Race/FinishArea/Cylinder").shown()) << scale;
    // Hiding the cylinder does not by itself open the level end screen.
    EXPECT_FALSE(objectAt(*engine, "LevelEnd").shown());
  }
}

TEST_F(Route, EnteringTheFinishAreaWithoutAValidCrossingLoses) {
  // Without an ExplosionController in the scene the loss ends the level at once. With one, the end
  // waits five seconds after the blast.
  for (bool rig : {false, true}) {
    start(2);
    if (rig) {
      SceneObject& blast = engine->createObject("Blast");
      // Hidden first, so that finding it shown later proves the controller showed it.
      blast.setShown(false);
      engine->createObject("Rig").addComponent<ExplosionController>().particle = Ref<SceneObject>(blast);
    }
    // Both flags start at the opposite of what a loss leaves, so the entry has to clear them. The
    // win flag turning false is also how the test notices the entry.
    MConstants::isPlayerWin = true;
    MConstants::isPassengerMissed = true;
    driveTo({"Levels/Race/FinishArea"});
    EXPECT_TRUE(runUntil(*engine, 30, [&] { return !MConstants::isPlayerWin; }));
    const double entered = engine->time();
    EXPECT_FALSE(MConstants::isPassengerMissed);
    // Only a valid stay hides the cylinder, so after a lost entry it remains.
    EXPECT_TRUE(objectAt(*engine, "Levels/Race/FinishArea/Cylinder").shown());
    if (!rig) {
      EXPECT_TRUE(objectAt(*engine, "LevelEnd").shown());
      continue;
    }
    EXPECT_TRUE(objectAt(*engine, "Blast").shown());  // the rig went off at the entry
    // Stops just short of five seconds to show that the end has not come early; the next wait then
    // catches the moment it appears.
    EXPECT_TRUE(runUntil(*engine, 6, [&] { return engine->time() >= entered + 4.95; }));
    EXPECT_FALSE(objectAt(*engine, "LevelEnd").shown());
    EXPECT_TRUE(runUntil(*engine, 1, [&] { return objectAt(*engine, "LevelEnd").shown(); }));
    const double ended = engine->time();
    // The tolerance is a little under two frames of a sixtieth, one for noticing the entry and one
    // for noticing the end.
    EXPECT_NEAR(ended - entered, 5.0, 0.03);
  }
}

TEST_F(Route, TheLapLineCountsOnlyAfterTheCheckerAndAICarsNeedNone) {
  start(2);
  Collider& body = *objectAt(*engine, "PhysTruck/Body").getComponent<Collider>();
  Collider& car = *objectAt(*engine, "Levels/Race/AICar/Body").getComponent<Collider>();
  auto& lapLine = *objectAt(*engine, "Levels/Race/LapLine").getComponent<FinishPointMechanism>();
  auto& checker = *objectAt(*engine, "Levels/Race/Checker").getComponent<FinishPointMechanism>();
  auto& opponent = *objectAt(*engine, "Levels/Race/AICar").getComponent<AIOpponent>();
  lapLine.onTriggerEnter(body);
  lapLine.onTriggerEnter(body);  // back and forth over the line
  // Two crossings without a pass through the checker leave the lap count at zero.
  EXPECT_EQ(LevelsManager::instance->PlayerLaps, 0);
  checker.onTriggerEnter(body);
  lapLine.onTriggerEnter(body);
  lapLine.onTriggerEnter(body);
  // One pass through the checker pays for one crossing. The first crossing counts and uses it up,
  // so the second adds nothing.
  EXPECT_EQ(LevelsManager::instance->PlayerLaps, 1);
  EXPECT_EQ(objectAt(*engine, "HUD/Lap").getComponent<Text>()->text, "1/2 Lap");
  EXPECT_TRUE(objectAt(*engine, "HUD/LapBanner").shown());
  checker.onTriggerEnter(car);  // AI cars ignore the checker
  // The flag is still off after the car's pass, so a rival cannot validate a crossing on the
  // player's behalf.
  EXPECT_FALSE(line().isValidFinishLineCrossing);
  // The car crosses three times with no checker between and each crossing counts. The third makes
  // it brake to a stop and adds it to the vehicles home before the player.
  for (int crossing = 1; crossing <= 3; ++crossing) lapLine.onTriggerEnter(car);
  EXPECT_EQ(opponent.laps, 3);
  EXPECT_TRUE(opponent.brakeToStop);
  EXPECT_EQ(LevelsManager::instance->totalVehicleReachedBeforePlayer, 1);
  // Starts at 2 because one lap was counted above, and each further lap again needs the checker
  // before the line.
  for (int lap = 2; lap <= 3; ++lap) {
    checker.onTriggerEnter(body);
    lapLine.onTriggerEnter(body);
  }
  // One car came home before the player, so the player's place is 1 + 1 = 2.
  EXPECT_EQ(LevelsManager::instance->PlayerPosition, 2);
  EXPECT_TRUE(objectAt(*engine, "LevelEnd").shown());
}

// The race end judges the outcome by the player's place: the first three win,
// whatever the previous level left in the outcome flags.
TEST_F(Route, ARaceIsWonOnThePodiumAndLostBehindIt) {
  struct Case {
    int before;     // rivals home before the player
    bool stale;     // outcome left by an earlier level
    bool win;
  };
  // The places tested are 1, 3 and 4, so both sides of the podium's edge are covered. In each case
  // the stale win flag is the opposite of the expected outcome, so the race end has to write it
  // and cannot pass by leaving it alone.
  for (const Case c : {Case{0, false, true}, Case{2, false, true}, Case{3, true, false}}) {
    SCOPED_TRACE(c.before);
    start(2);
    // Written after start, so nothing done while the level loads can overwrite the stale values.
    MConstants::isPlayerWin = c.stale;
    MConstants::isTimeOver = c.stale;
    // Set directly instead of sending rival cars over the line, which keeps each case to the
    // player's three laps.
    LevelsManager::instance->totalVehicleReachedBeforePlayer = c.before;
    Collider& body = *objectAt(*engine, "PhysTruck/Body").getComponent<Collider>();
    auto& lapLine = *objectAt(*engine, "Levels/Race/LapLine").getComponent<FinishPointMechanism>();
    auto& checker = *objectAt(*engine, "Levels/Race/Checker").getComponent<FinishPointMechanism>();
    for (int lap = 1; lap <= 3; ++lap) {
      checker.onTriggerEnter(body);
      lapLine.onTriggerEnter(body);
    }
    EXPECT_EQ(LevelsManager::instance->PlayerPosition, c.before + 1);
    EXPECT_EQ(MConstants::isPlayerWin, c.win);
    // Matters in the third case, where the flag was left true. A race lost on place must not also
    // read as lost on time.
    EXPECT_FALSE(MConstants::isTimeOver);
    EXPECT_TRUE(objectAt(*engine, "LevelEnd").shown());
  }
}

}  // namespace
}  // namespace qm::test
