// The loader cut-scene's arm sequence, the hints, the load display and the
// free-roam cycle of bin stops and drop-off points.

#include "missions/FreeModeGarbage.h"
#include "missions/GarbageAmount.h"
#include "missions/GarbageCollector.h"
#include "missions/GarbageInfo.h"
#include "missions/GarbageStart.h"
#include "platform/anim/animator.h"
#include "session/MConstants.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// A loader cut-scene: a static bin, an animated bin (its animator off) and the
// truck model with the arm driver.
constexpr const char* kCutScene = R"({"objects": [
  {"name": "Loader", "shown": false, "components": [
     {"type": "GarbageStart", "dustbin": "Loader/Bin", "tempDustbin": "Loader/TempBin"}],
   "children": [
     {"name": "TempBin"},
     {"name": "Bin", "shown": false, "components": [{"type": "Animator", "enabled": false}]},
     {"name": "Truck", "components": [{"type": "Animator"}, {"type": "GarbageCollector", "dustBin": "Loader/Bin"}]}
   ]}
]})";

// Loads the cut-scene with its loader hidden, so a test can alter the parts before showing it. The
// pick flag is static, hence the reset on both sides of each test.
class ArmSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStatics();
    engine = makeEngine();
    loadScene(*engine, kCutScene);
  }
  void TearDown() override { resetStatics(); }
  Animator& arm() { return *objectAt(*engine, "Loader/Truck").getComponent<Animator>(); }
  Animator& bin() { return *objectAt(*engine, "Loader/Bin").getComponent<Animator>(); }
  // Shows the cut-scene and runs to `t` game seconds after that.
  void showAndRunTo(double t) {
    objectAt(*engine, "Loader").setShown(true);
    advanceTo(t);
  }
  // Takes a time on the cut-scene's clock, not a duration, so repeated calls with rising times do
  // not add up. The tiny slack keeps rounding in the summed frame times from costing an extra
  // frame.
  void advanceTo(double t) {
    const double target = shownAt + t;
    while (engine->time() < target - 1e-9) engine->frame(1.0 / 60.0);
  }
  std::unique_ptr<Engine> engine;
  // Stays at 0: the tests first show the loader before they run any frame, so game time and
  // cut-scene time are the same. A test that ran frames first would have to set it.
  double shownAt = 0;
};

// Checks both sides of each event. The arm values fit a three-second lift from about 2.25 s, so
// 3.75 s gives 1.5 / 3 = 0.5, and a lowering of the same length from about 9.35 s.
TEST_F(ArmSequence, FollowsTheStopTimeline) {
  struct Sample {
    double t;
    bool picking;
    float arm;  // TopHatch and MainArm
    float claw;
    bool binRunning;
    bool returning;
  };
  // Times sit a few frames away from each event, so one frame's rounding does not matter.
  const Sample samples[] = {
      {0.5, false, 0.0f, 1, false, false},      {2.2, false, 0.0f, 1, false, false},
      {2.35, true, 0.03f, 1, false, false},     {3.75, true, 0.5f, 1, false, false},
      {5.3, true, 1.0f, 1, false, false},       {5.45, true, 1.0f, 1, true, false},
      {9.3, true, 1.0f, 1, true, false},        {9.45, true, 0.97f, 1, true, true},
      {10.85, true, 0.5f, 1, true, true},       {12.45, true, 0.0f, 1, true, true},
      {12.65, true, 0.0f, 0, true, true},
  };
  // Shown once before the loop; the samples then only move time forward, so they must stay in
  // rising order.
  objectAt(*engine, "Loader").setShown(true);
  for (const Sample& s : samples) {
    advanceTo(s.t);
    auto* collector = objectAt(*engine, "Loader/Truck").getComponent<GarbageCollector>();
    EXPECT_EQ(MConstants::startGarbagePick, s.picking) << "t=" << s.t;
    // The tolerance covers several frames of travel, as one frame moves the arm by only about
    // 0.006.
    EXPECT_NEAR(arm().GetFloat("TopHatch"), s.arm, 0.04f) << "t=" << s.t;
    EXPECT_NEAR(arm().GetFloat("MainArm"), s.arm, 0.04f) << "t=" << s.t;
    EXPECT_EQ(arm().GetFloat("Claw"), s.claw) << "t=" << s.t;
    EXPECT_EQ(bin().enabled(), s.binRunning) << "t=" << s.t;
    EXPECT_EQ(collector->dumpBackTruck, s.returning) << "t=" << s.t;
    // The animated bin takes the static bin's place at the moment picking starts, so exactly one
    // of the two is shown at each sample.
    EXPECT_EQ(objectAt(*engine, "Loader/Bin").shownSelf(), s.picking) << "t=" << s.t;
    EXPECT_EQ(objectAt(*engine, "Loader/TempBin").shownSelf(), !s.picking) << "t=" << s.t;
  }
}

TEST_F(ArmSequence, PauseScaleStretchesTheOpeningWaitAndTheLift) {
  // Each frame now adds only a thousandth of its length to game time, and advanceTo counts game
  // time, so this test runs a great many frames.
  engine->setTimeScale(0.001);
  showAndRunTo(2.2);
  EXPECT_FALSE(MConstants::startGarbagePick);
  advanceTo(3.75);
  EXPECT_TRUE(MConstants::startGarbagePick);
  EXPECT_NEAR(arm().GetFloat("MainArm"), 0.5f, 0.01f);
  // 3.75 game seconds at this scale are about 3750 real ones, which shows that the wait and the
  // lift follow the scaled clock.
  EXPECT_GT(engine->realtime(), 3700.0);
}

TEST_F(ArmSequence, WithoutABinTheArmLiftsAndHolds) {
  // Taken away before the loader is shown, so the sequence never has a bin to work with.
  objectAt(*engine, "Loader/Truck").getComponent<GarbageCollector>()->dustBin.reset();
  // Later than the last event of the full timeline, so an arm still up and a claw still at 1 mean
  // that the return never began.
  showAndRunTo(13);
  EXPECT_FLOAT_EQ(arm().GetFloat("MainArm"), 1.0f);
  EXPECT_EQ(arm().GetFloat("Claw"), 1.0f);
}

TEST_F(ArmSequence, ASecondShowingPicksAtOnceAndLeavesTheArmWhereItWas) {
  showAndRunTo(13);
  objectAt(*engine, "Loader").setShown(false);
  MConstants::startGarbagePick = false;  // the stop clears it when it ends
  engine->frame(1.0 / 60.0);
  objectAt(*engine, "Loader").setShown(true);
  // A single frame is enough for the pick flag here, whereas the first showing waits for more than
  // two seconds.
  engine->frame(1.0 / 60.0);
  EXPECT_TRUE(MConstants::startGarbagePick);
  EXPECT_FLOAT_EQ(arm().GetFloat("MainArm"), 0.0f);
}

TEST(GarbageHints, ASecondHintWithinThreeSecondsGoesWithTheFirst) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "HUD", "components": [
      {"type": "GarbageInfo", "pickGarbageText": "HUD/Pick", "throwGarbageText": "HUD/Throw"}],
      "children": [{"name": "Pick", "shown": false}, {"name": "Throw", "shown": false}]}]})");
  GarbageInfo& info = *GarbageInfo::instance;
  info.ShowPickGarbageText();
  runSeconds(*engine, 2.0);
  // Comes 2 s into the first hint and does not begin a three-second wait of its own.
  info.ShowThrowGarbageText();
  EXPECT_TRUE(objectAt(*engine, "HUD/Pick").shown());
  EXPECT_TRUE(objectAt(*engine, "HUD/Throw").shown());
  // 3.05 s after the first hint but only 1.05 s after the second, and both are gone.
  runSeconds(*engine, 1.05);
  EXPECT_FALSE(objectAt(*engine, "HUD/Pick").shown());
  EXPECT_FALSE(objectAt(*engine, "HUD/Throw").shown());
}

class FreeRoam : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStatics();
    // Set after the statics are cleared and before the scene loads, so the world already finds
    // free roam when it starts.
    MConstants::CurrentGameMode = MConstants::GAME_MODES::FREE;
    engine = makeEngine();
    // The display begins with a question mark and a half-full bar, values that no empty truck
    // shows, so a test reading zero knows the display was really written.
    loadScene(*engine, R"({"objects": [
      {"name": "World", "components": [{"type": "FreeModeGarbage", "pickupPoints": {"template": "TestBinStops"},
        "dropPoints": {"template": "TestDropPoints"}, "lastPoint": "Anchor"}]},
      {"name": "Anchor", "position": [100, 0, 0], "rotation": [0, 90, 0]},
      {"name": "HUD", "components": [{"type": "GarbageAmount", "garbageAmount": "HUD/Load",
        "filler": "HUD/Bar", "garbage": "HUD"}], "children": [
        {"name": "Load", "components": [{"type": "Text", "text": "?"}]},
        {"name": "Bar", "components": [{"type": "Image", "fillAmount": 0.5}]}]}
    ]})");
    engine->frame(1.0 / 60.0);  // the world starts: the bin stops go out
  }
  void TearDown() override { resetStatics(); }
  FreeModeGarbage& world() { return *FreeModeGarbage::instance; }
  std::string load() { return objectAt(*engine, "HUD/Load").getComponent<Text>()->text; }
  float bar() { return objectAt(*engine, "HUD/Bar").getComponent<Image>()->fillAmount(); }
  std::unique_ptr<Engine> engine;
};

TEST_F(FreeRoam, StartsWithFreshBinStopsAtTheAnchorAndAnEmptyTruck) {
  ASSERT_TRUE(world().nextPick);
  EXPECT_FALSE(world().nextDrop);
  SceneObject& stops = *world().nextPick;
  EXPECT_EQ(stops.parent(), &objectAt(*engine, "World"));
  EXPECT_NEAR(glm::distance(stops.position(), Vec3(100, 0, 0)), 0.0f, 1e-4f);
  // The stop 10 units ahead of the copy's origin is now 10 units along the anchor's +X heading.
  EXPECT_NEAR(glm::distance(stops.findChild("Stop1")->position(), Vec3(110, 0, 0)), 0.0f, 1e-4f);
  EXPECT_EQ(load(), "0 KG");
  EXPECT_EQ(bar(), 0.0f);
}

TEST_F(FreeRoam, OnlyOneSetIsEverOutAndOldCopiesGoAtTheEndOfTheFrame) {
  // A Ref reads as empty once its object is destroyed, which is how the test tells a set still
  // waiting for removal from one that is gone.
  Ref<SceneObject> stops = world().nextPick;
  // Marks the old set, so finding this stop shown again later proves that a fresh copy was put out
  // and the used one was not brought back.
  stops->findChild("Stop1")->setShown(false);  // a used stop
  MConstants::GARBAGE_AMOUNT = 3215;
  world().dropOn();
  EXPECT_TRUE(stops);  // still there until the frame ends
  engine->frame(1.0 / 60.0);
  EXPECT_FALSE(stops);
  ASSERT_TRUE(world().nextDrop);
  EXPECT_FALSE(world().nextPick);
  // One child means that the old set has left and a single new one has taken its place.
  EXPECT_EQ(objectAt(*engine, "World").childCount(), 1u);
  EXPECT_EQ(MConstants::GARBAGE_AMOUNT, 3215);  // dropping off does not empty the truck by itself

  world().pickOn();
  engine->frame(1.0 / 60.0);
  ASSERT_TRUE(world().nextPick);
  EXPECT_TRUE(world().nextPick->findChild("Stop1")->shown());  // every stop is back
  EXPECT_EQ(objectAt(*engine, "World").childCount(), 1u);
  EXPECT_EQ(load(), "0 KG");
}

// The bar is the load divided by 3000, so 1210 fills about 0.40 of it. At 3215 the bar stops at 1
// while the text still gives the real weight.
TEST_F(FreeRoam, LoadDisplayShowsKilogramsAndAFullBarAboveCapacity) {
  struct Case {
    int amount;
    const char* text;
    float fill;
  };
  for (const Case c : {Case{0, "0 KG", 0.0f}, Case{1210, "1210 KG", 1210.0f / 3000.0f}, Case{3000, "3000 KG", 1.0f},
                       Case{3215, "3215 KG", 1.0f}}) {
    MConstants::GARBAGE_AMOUNT = c.amount;
    // The amount is a plain static that was just written directly, so the display is refreshed by
    // hand before it is read.
    GarbageAmount::instance->ShowLoad();
    EXPECT_EQ(load(), c.text);
    EXPECT_FLOAT_EQ(bar(), c.fill) << c.amount;
  }
}

}  // namespace
}  // namespace qm::test
