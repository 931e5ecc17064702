// The clocks, the fixed step, scheduled calls and routines.

#include "tests/support/fixture.h"
#include "platform/core/registry.h"
#include "tests/support/test_components.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace qm::test {
namespace {

using ::testing::ElementsAre;

class Timing : public ::testing::Test {
 protected:
  // The journal is reached through a free function and outlives a single engine, so it is emptied
  // first. Tests that loop over cases call this again to get a new engine with its clocks at zero.
  // That replaces the old engine, so rec must be fetched anew each time.
  void SetUp() override {
    journal().clear();
    engine = makeEngine();
    loadScene(*engine, R"({"objects": [{"name": "Clockwork", "components": [{"type": "Recorder", "id": "r"}]}]})");
    rec = objectAt(*engine, "Clockwork").getComponent<Recorder>();
  }
  std::unique_ptr<Engine> engine;
  Recorder* rec = nullptr;
};

TEST_F(Timing, PhysicsStepsFollowTheGameClock) {
  struct Case {
    double timeScale;
    double realSeconds;
    std::size_t steps;
  };
  // A step covers 0.02 game seconds: 1 second gives 50 steps, and half speed gives 25. At scale
  // 0.001, 20 real seconds make exactly 0.02 game seconds, the edge at which the first step falls
  // due. Scale 0 stops the game clock and the steps while real time runs on.
  for (const Case& c : {Case{1.0, 1.0, 50}, Case{0.5, 1.0, 25}, Case{0.001, 20.0, 1}, Case{0.0, 5.0, 0}}) {
    SetUp();
    engine->setTimeScale(c.timeScale);
    // Adding 0.5 before the cast rounds to the nearest frame count, so a product just under a
    // whole number does not lose a frame.
    runFrames(*engine, static_cast<int>(c.realSeconds * 60 + 0.5));
    EXPECT_EQ(journalOf("fixed").size(), c.steps) << "time scale " << c.timeScale;
    EXPECT_NEAR(engine->realtime(), c.realSeconds, 1e-9);
    EXPECT_NEAR(engine->time(), c.realSeconds * c.timeScale, 1e-9);
  }
}

// One frame advances the game clock by at most a third of a second before scaling, while the real
// clock takes the full 2 seconds.
TEST_F(Timing, LongFramesAreCappedForTheGameClockButNotTheRealOne) {
  engine->frame(2.0);
  EXPECT_NEAR(engine->time(), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(engine->realtime(), 2.0, 1e-12);
}

TEST_F(Timing, AbsurdTimeScalesAreCappedSoEveryFrameEnds) {
  engine->setTimeScale(1e300);
  EXPECT_EQ(engine->timeScale(), Engine::kMostTimeScale);
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "is capped at 100"));
  engine->frame(2.0);  // a third of a second at the most scale: 1666 steps, not endless
  // 1/3 second times 100 is 33.33 game seconds, and 33.33 / 0.02 is 1666.67; only whole steps run.
  EXPECT_EQ(journalOf("fixed").size(), 1666u);
  EXPECT_NEAR(engine->time(), 100.0 / 3.0, 1e-9);
  // Negative values and NaN become 0, which stops the game clock instead of running it backwards
  // or spoiling its sums.
  for (double bad : {-1.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
    engine->setTimeScale(bad);
    EXPECT_EQ(engine->timeScale(), 0.0) << bad;
  }
}

TEST_F(Timing, ScheduledCallRunsOnTheFirstFrameThatReachesItsTime) {
  struct Case {
    double timeScale;
    double delay;
    int frame;  // 1-based frame at 60 frames per real second
  };
  // Delays count in game seconds: 0.01 at scale 0.001 takes 10 real seconds, or 600 frames. With
  // delay 0 no frame runs before the first check, which shows that invoke itself does not make the
  // call; the next frame does.
  for (const Case& c : {Case{1.0, 2.0, 120}, Case{1.0, 0.5, 30}, Case{0.001, 0.01, 600}, Case{1.0, 0.0, 1}}) {
    SetUp();
    engine->setTimeScale(c.timeScale);
    rec->invoke("Ping", c.delay);
    runFrames(*engine, c.frame - 1);
    EXPECT_TRUE(journalOf("ping").empty()) << "delay " << c.delay << " at scale " << c.timeScale;
    engine->frame(1.0 / 60.0);
    EXPECT_EQ(journalOf("ping").size(), 1u) << "delay " << c.delay << " at scale " << c.timeScale;
  }
}

TEST_F(Timing, PauseScaleStretchesScheduledCallsAThousandFold) {
  // The pause menu's time scale: a 2-second call takes 2000 real seconds.
  engine->setTimeScale(0.001);
  rec->invoke("Ping", 2.0);
  // 1999 real seconds bring the game clock to 1.999, just short of the call. The next 60 frames
  // end right at 2.0, so the test also fails if rounding over 120000 small additions makes the
  // call late.
  runFrames(*engine, 60 * 1999);
  EXPECT_TRUE(journalOf("ping").empty());
  runFrames(*engine, 60);
  EXPECT_EQ(journalOf("ping").size(), 1u);
}

// Hiding leaves scheduled calls in place, unlike routines, which it stops.
TEST_F(Timing, ScheduledCallStillRunsWhenTheObjectWasHidden) {
  rec->invoke("Ping", 1.0);
  rec->object().setShown(false);
  runSeconds(*engine, 1.0);
  EXPECT_EQ(journalOf("ping").size(), 1u);
}

TEST_F(Timing, ScheduledCallIsDroppedWhenTheObjectIsDestroyed) {
  rec->invoke("Ping", 1.0);
  // After this, rec must not be used once frames run, so the checks ask only the journal and the
  // engine.
  engine->destroy(rec->object());
  runSeconds(*engine, 2.0);
  EXPECT_TRUE(journalOf("ping").empty());
  EXPECT_EQ(engine->scheduledCount(), 0u);
}

// A zero delay waits for the following frame even when asked for during a frame's own calls. If it
// ran at once, a call that kept rescheduling itself with no delay would never let the frame end.
TEST_F(Timing, ZeroDelayCallScheduledByAScheduledCallRunsOnTheNextFrame) {
  std::vector<std::uint64_t> frames;
  rec->schedule(0.5, [&] {
    frames.push_back(engine->clock().frameCount);
    rec->schedule(0, [&] { frames.push_back(engine->clock().frameCount); });
  });
  runSeconds(*engine, 1.0);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], frames[0] + 1);
}

// The calls are scheduled out of order on purpose, so the result shows sorting by due time and not
// by insertion. The last argument is the name that cancelling and lookup go by.
TEST_F(Timing, CancelledCallsDoNotRunAndCallsRunInTimeOrder) {
  std::vector<std::string> order;
  rec->schedule(0.3, [&] { order.push_back("late"); }, "late");
  rec->schedule(0.1, [&] { order.push_back("early"); }, "early");
  rec->schedule(0.2, [&] { order.push_back("gone"); }, "gone");
  rec->cancelScheduled("gone");
  EXPECT_TRUE(rec->isScheduled("late"));
  EXPECT_FALSE(rec->isScheduled("gone"));
  runSeconds(*engine, 0.5);
  EXPECT_THAT(order, ElementsAre("early", "late"));
}

// Runs a routine that notes the clock after each kind of wait.
class Waiter : public Component {
 public:
  std::vector<double> gameTimes;
  std::vector<double> realTimes;
  bool finished = false;
  Routine GameWaits() {
    co_await waitSeconds(0.5);
    gameTimes.push_back(engine().time());
    // This wait counts from the moment the routine resumed, so the two together take one game
    // second.
    co_await waitSeconds(0.5);
    gameTimes.push_back(engine().time());
    finished = true;
  }
  Routine RealWait() {
    co_await waitRealSeconds(2.0);
    realTimes.push_back(engine().realtime());
    finished = true;
  }
  Routine Forever() {
    while (true) {
      // Waiting comes before recording, so each frame that resumes the routine adds one entry. The
      // loop has no exit; the routine ends only when the engine drops it.
      co_await nextFrame();
      gameTimes.push_back(engine().time());
    }
  }
  Routine Failing() {
    // The wait puts the throw in a later resume by the engine, outside the caller that started the
    // routine.
    co_await nextFrame();
    throw std::runtime_error("claw jammed");
  }
  static void reflect(TypeBuilder<Waiter>&) {}
};

class Routines : public ::testing::Test {
 protected:
  void SetUp() override {
    // The type has to be registered before the scene loads, because the scene creates the
    // component by that name. This runs for each test, so adding the same name again must be
    // harmless.
    Registry::global().add<Waiter>("Waiter");
    engine = makeEngine();
    loadScene(*engine, R"({"objects": [{"name": "W", "components": [{"type": "Waiter"}]}]})");
    w = objectAt(*engine, "W").getComponent<Waiter>();
  }
  std::unique_ptr<Engine> engine;
  Waiter* w = nullptr;
};

TEST_F(Routines, GameSecondsFollowTheTimeScale) {
  engine->setTimeScale(0.5);
  w->startRoutine(w->GameWaits());
  runFrames(*engine, 60);  // 1 real second, 0.5 game seconds
  ASSERT_EQ(w->gameTimes.size(), 1u);
  EXPECT_NEAR(w->gameTimes[0], 0.5, 1e-6);
  runFrames(*engine, 60);
  EXPECT_TRUE(w->finished);
  EXPECT_EQ(engine->routineCount(), 0u);
}

TEST_F(Routines, RealSecondsIgnoreTheTimeScale) {
  engine->setTimeScale(0.001);
  w->startRoutine(w->RealWait());
  // 119 frames are about 1.983 real seconds, and frame 120 reaches 2.0. The game clock has then
  // moved only 0.002 seconds, so a wait tied to it would still be pending.
  runFrames(*engine, 119);
  EXPECT_FALSE(w->finished);
  runFrames(*engine, 1);
  EXPECT_TRUE(w->finished);
  EXPECT_NEAR(w->realTimes.at(0), 2.0, 1e-6);
}

TEST_F(Routines, HidingTheObjectStopsItsRoutinesButDisablingTheComponentDoesNot) {
  w->startRoutine(w->Forever());
  runFrames(*engine, 3);
  EXPECT_EQ(w->gameTimes.size(), 3u);
  w->setEnabled(false);
  runFrames(*engine, 2);
  // Two more entries after disabling show that the routine still runs; after hiding, the count
  // stays at 5 and the engine holds no routine.
  EXPECT_EQ(w->gameTimes.size(), 5u);
  w->object().setShown(false);
  runFrames(*engine, 2);
  EXPECT_EQ(w->gameTimes.size(), 5u);
  EXPECT_EQ(engine->routineCount(), 0u);
}

// Starting is refused with a warning, and the routine is not kept for when the object is shown
// again.
TEST_F(Routines, ARoutineCannotStartOnAHiddenObject) {
  w->object().setShown(false);
  w->startRoutine(w->Forever());
  EXPECT_EQ(engine->routineCount(), 0u);
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "cannot start"));
}

TEST_F(Routines, AFailingRoutineIsLoggedAndEnds) {
  w->startRoutine(w->Failing());
  // The exception must not leave the frame call, or the test would stop here. The engine logs it
  // with the component type, object name and message, then drops the routine.
  runFrames(*engine, 2);
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "Waiter on 'W' failed in a routine: claw jammed"));
  EXPECT_EQ(engine->routineCount(), 0u);
}

TEST_F(Routines, DestroyingTheObjectEndsItsRoutines) {
  w->startRoutine(w->Forever());
  // The component goes with its object, so w is not touched after the frames; a routine resumed
  // later would use a dead component.
  engine->destroy(w->object());
  runFrames(*engine, 3);
  EXPECT_EQ(engine->routineCount(), 0u);
}

}  // namespace
}  // namespace qm::test
