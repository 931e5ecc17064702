// The order in which the engine calls component hooks.

#include "tests/support/fixture.h"
#include "platform/core/registry.h"
#include "tests/support/test_components.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts from the same small scene: A with its child B, both shown, and C, which is
// hidden. Their Recorder components write "id.hook" lines to the journal, and the tests compare
// those lines in order.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The journal lives outside the fixture, so lines from an earlier test must go before the
    // scene loads. Clearing it after the load would lose the create and enable lines that the
    // first test checks.
    journal().clear();
    engine = makeEngine();
    loadScene(*engine, R"({"objects": [
      {"name": "A", "components": [{"type": "Recorder", "id": "a"}],
       "children": [{"name": "B", "components": [{"type": "Recorder", "id": "b"}]}]},
      {"name": "C", "shown": false, "components": [{"type": "Recorder", "id": "c"}]}
    ]})");
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(Lifecycle, LoadCreatesAndEnablesShownObjectsParentsFirst) {
  // Create and enable run as a pair for one object before its child gets either. C is hidden, so
  // it leaves no line at all.
  EXPECT_THAT(journal(), ElementsAre("a.create", "a.enable", "b.create", "b.enable"));
}

TEST_F(Lifecycle, FirstFrameStartsThenStepsThenFramesThenLate) {
  journal().clear();
  // A frame exactly one physics step long gives each component a single fixed update, which makes
  // the expected list exact. Each phase finishes for all components before the next phase begins.
  engine->frame(kPhysicsStep);
  EXPECT_THAT(journal(), ElementsAre("a.start", "b.start", "a.fixed", "b.fixed", "a.update", "b.update", "a.late",
                                     "b.late"));
  journal().clear();
  engine->frame(kPhysicsStep);
  EXPECT_THAT(journalOf("start"), IsEmpty());
}

TEST_F(Lifecycle, HiddenObjectIsCreatedWhenFirstShownAndStartsNextFrame) {
  engine->frame(kPhysicsStep);
  journal().clear();
  // Create and enable run inside setShown itself, so they are in the journal before any frame.
  // Only the start hook waits for the next frame.
  objectAt(*engine, "C").setShown(true);
  EXPECT_THAT(journal(), ElementsAre("c.create", "c.enable"));
  journal().clear();
  engine->frame(kPhysicsStep);
  EXPECT_THAT(journalOf("start"), ElementsAre("c.start"));
  EXPECT_THAT(journalOf("update"), ElementsAre("a.update", "b.update", "c.update"));
}

TEST_F(Lifecycle, HidingAParentDisablesItsChildrenAndStopsTheirFrames) {
  engine->frame(kPhysicsStep);
  journal().clear();
  objectAt(*engine, "A").setShown(false);
  EXPECT_THAT(journal(), ElementsAre("a.disable", "b.disable"));
  // Hiding A changes the effective state of B but not B's own flag. That kept flag is what brings
  // B back when A is shown again.
  EXPECT_FALSE(objectAt(*engine, "A/B").shown());
  EXPECT_TRUE(objectAt(*engine, "A/B").shownSelf());
  journal().clear();
  engine->frame(kPhysicsStep);
  EXPECT_THAT(journal(), IsEmpty());
  objectAt(*engine, "A").setShown(true);
  EXPECT_THAT(journal(), ElementsAre("a.enable", "b.enable"));  // no second create
}

TEST_F(Lifecycle, DisabledComponentGetsNoFramesAndStartsOnlyOnce) {
  engine->frame(kPhysicsStep);
  auto* b = objectAt(*engine, "A/B").getComponent<Recorder>();
  journal().clear();
  // The disable hook runs inside setEnabled, which is why b.disable stands before the lines of the
  // frame. A stays active, so disabling a component does not affect its parent.
  b->setEnabled(false);
  engine->frame(kPhysicsStep);
  EXPECT_THAT(journal(), ElementsAre("b.disable", "a.fixed", "a.update", "a.late"));
  journal().clear();
  b->setEnabled(true);
  engine->frame(kPhysicsStep);
  // There is no second b.start: the start hook belongs to the component's lifetime, not to each
  // time it is enabled.
  EXPECT_THAT(journal(), ElementsAre("b.enable", "a.fixed", "b.fixed", "a.update", "b.update", "a.late", "b.late"));
}

TEST_F(Lifecycle, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabled) {
  auto& b = *objectAt(*engine, "A/B").getComponent<Recorder>();
  // Disabling B before any frame only postpones its start. The first frame starts A alone, and B
  // starts in the first frame after it is enabled.
  b.setEnabled(false);
  engine->frame(kPhysicsStep);
  EXPECT_THAT(journalOf("start"), ElementsAre("a.start"));
  journal().clear();
  b.setEnabled(true);
  engine->frame(kPhysicsStep);
  EXPECT_THAT(journalOf("start"), ElementsAre("b.start"));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  engine->frame(kPhysicsStep);
  SceneObject& a = objectAt(*engine, "A");
  Ref<SceneObject> ref(a);
  journal().clear();
  // The request only marks the object. The reference still holds and the child can still be found
  // until the next frame has run its hooks.
  engine->destroy(a);
  EXPECT_TRUE(ref);
  EXPECT_NE(engine->find("A/B"), nullptr);
  engine->frame(kPhysicsStep);
  // Still called during the frame of the request; then disable and destroy, parent first.
  EXPECT_THAT(journal(), ElementsAre("a.fixed", "b.fixed", "a.update", "b.update", "a.late", "b.late", "a.disable",
                                     "b.disable", "a.destroy", "b.destroy"));
  // After that frame the object is gone, so the test asks the Ref, which turns false, and no
  // longer touches the plain reference a.
  EXPECT_FALSE(ref);
  EXPECT_EQ(engine->find("A"), nullptr);
}

TEST_F(Lifecycle, ComponentsWithoutFrameHooksAreNeverCalledPerFrame) {
  SceneObject& o = engine->createObject("Q");
  auto& q = o.addComponent<Quiet>();
  q.id = "q";
  // The type records which per-frame hooks a component has as a bit mask. Zero means none of the
  // three, while a Recorder carries the fixed, update and late bits together.
  EXPECT_EQ(q.type().hooks, 0u);
  auto& r = o.addComponent<Recorder>();
  r.id = "r";
  EXPECT_EQ(r.type().hooks, kHookFixedUpdate | kHookUpdate | kHookLateUpdate);
}

TEST_F(Lifecycle, ComponentAddedAtRunTimeIsCreatedAtOnceAndStartsBeforeItsFirstFrame) {
  engine->frame(kPhysicsStep);
  journal().clear();
  // The second argument is the parent. D joins A after B, and the frame below visits it in that
  // position: a, b, d.
  SceneObject& o = engine->createObject("D", &objectAt(*engine, "A"));
  auto& d = o.addComponent<Recorder>();
  d.id = "d";  // the id is set after creation: the first two lines have an empty id
  EXPECT_THAT(journal(), ElementsAre(".create", ".enable"));
  journal().clear();
  engine->frame(kPhysicsStep);
  EXPECT_THAT(journal(), ElementsAre("d.start", "a.fixed", "b.fixed", "d.fixed", "a.update", "b.update", "d.update",
                                     "a.late", "b.late", "d.late"));
}

// A component that, on creation, looks for an object that comes later in the file.
class Finder : public Component {
 public:
  std::string path;
  // Set only by the create hook and not registered as a field, so scene data cannot supply it.
  bool foundAtCreate = false;
  // The lookup must happen here and not in a later hook, since by the first frame the whole scene
  // would exist whichever way it was loaded.
  void onCreate() override { foundAtCreate = engine().find(path) != nullptr; }
  static void reflect(TypeBuilder<Finder>& t) { t.field("path", &Finder::path); }
};

TEST(LifecycleOrder, EveryObjectOfTheSceneExistsBeforeTheFirstCreate) {
  // The type has to be registered before the load, because the scene text refers to it by name.
  Registry::global().add<Finder>("Finder");
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "First", "components": [{"type": "Finder", "path": "Last/Leaf"}]},
    {"name": "Last", "children": [{"name": "Leaf"}]}
  ]})");
  // First stands before Last in the file. Finding Last/Leaf from its create hook therefore proves
  // that objects are built in one pass and hooks called in a later one.
  EXPECT_TRUE(objectAt(*engine, "First").getComponent<Finder>()->foundAtCreate);
}

// A component whose update throws: the error is logged with its place, others go on.
class Thrower : public Component {
 public:
  void onUpdate(float) override { throw std::runtime_error("bin lid stuck"); }
  static void reflect(TypeBuilder<Thrower>&) {}
};

TEST(LifecycleOrder, AFailingHookIsLoggedAndTheFrameGoesOn) {
  Registry::global().add<Thrower>("Thrower");
  // This test does not use the Lifecycle fixture, so it clears the shared journal itself.
  journal().clear();
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
    {"name": "Bad", "components": [{"type": "Thrower"}]},
    {"name": "Good", "components": [{"type": "Recorder", "id": "g"}]}
  ]})");
  engine->frame(kPhysicsStep);
  // Bad comes before Good in the scene, so the update line of Good shows that the loop went on
  // after the exception. The log entry joins the component type, the object name, the hook and the
  // exception's text.
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "Thrower on 'Bad' failed in onUpdate: bin lid stuck"));
  EXPECT_THAT(journalOf("update"), ElementsAre("g.update"));
}

}  // namespace
}  // namespace qm::test
