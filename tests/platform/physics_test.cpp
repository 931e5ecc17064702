// Physics: bodies, constraints, the kinematic switch, trigger and collision
// events, explosions, line casts, the character mover and determinism.

#include "platform/core/scene_object.h"
#include "platform/core/registry.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/trigger_probe.h"
#include "tests/support/fixture.h"
#include "tests/support/test_components.h"

#include <gmock/gmock.h>
#include <glm/gtx/string_cast.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using ::testing::ElementsAre;

// Writes every trigger and collision event it gets into the journal as
// "<id>.<event>:<other object>".
class ContactLog : public Component {
 public:
  // Prefix of this receiver's journal lines, set from the scene data through reflect. Each log in
  // a scene needs its own id, or folded() cannot tell the receivers apart.
  std::string id;
  void onTriggerEnter(Collider& o) override { note("enter", o); }
  void onTriggerStay(Collider& o) override { note("stay", o); }
  void onTriggerExit(Collider& o) override { note("exit", o); }
  void onCollisionEnter(const Collision& c) override {
    note("hit", *c.collider);
    lastImpulse = glm::length(c.impulse);
    lastContacts = static_cast<int>(c.contacts.size());
  }
  // Size of the latest collision's impulse, without its direction. Each new hit overwrites it and
  // the contact count, so a test has to read them before another contact comes.
  float lastImpulse = 0;
  int lastContacts = 0;
  static void reflect(TypeBuilder<ContactLog>& t) { t.field("id", &ContactLog::id); }

 private:
  void note(const char* what, const Collider& o) { journal().push_back(id + "." + what + ":" + o.object().name()); }
};

// Journal lines of one receiver, with runs of stays folded into "stay xN".
std::vector<std::string> folded(const std::string& id) {
  std::vector<std::string> out;
  int stays = 0;
  std::string stayLine;
  // Does nothing when no stays are pending, so it can be called before every other line and once
  // more at the end.
  auto flush = [&] {
    if (stays) out.push_back(stayLine + " x" + std::to_string(stays));
    stays = 0;
  };
  for (const std::string& l : journal()) {
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. The dot keeps an id from matching a longer one that begins the same way.
    if (l.rfind(id + ".", 0) != 0) continue;
    if (l.find(".stay:") != std::string::npos) {
      stayLine = l;
      ++stays;
      continue;
    }
    flush();
    out.push_back(l);
  }
  // The journal may end while two objects still overlap; without this call that last run of stays
  // would be lost.
  flush();
  return out;
}

// Gives each test its own engine and an empty journal. The helpers look objects up by path in the
// current engine, so references they return end with that engine.
class Physics : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any scene is loaded, because the scene data names this type. SetUp also runs
    // again for later tests and inside one of them, so the same registration is repeated.
    Registry::global().add<ContactLog>("ContactLog");
    // The journal is reached through a function and does not belong to the fixture, so lines of an
    // earlier test would otherwise be counted here.
    journal().clear();
    engine = makeEngine();
  }
  void load(const std::string& json) { loadScene(*engine, json); }
  SceneObject& at(const std::string& path) { return objectAt(*engine, path); }
  // Dereferences the lookup directly: the path must name an object that carries a RigidBody
  // itself, not merely a child or parent of one.
  RigidBody& body(const std::string& path) { return *at(path).getComponent<RigidBody>(); }
  // Every frame lasts exactly one physics step, so n frames are n steps and the expected counts
  // and times below can be worked out by hand.
  void steps(int n) { runFrames(*engine, n, kPhysicsStep); }
  std::unique_ptr<Engine> engine;
};

// ---- bodies ---------------------------------------------------------------------------

TEST_F(Physics, BodyFallsUnderGravityAndRestsOnStaticGround) {
  load(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Crate", "position": [0, 3, 0], "components": [{"type": "RigidBody", "mass": 50},
                                                           {"type": "BoxCollider", "size": [1, 1, 1]}]}]})");
  steps(25);  // 0.5 s of free fall: 9.81 * 0.5 = 4.9 m/s
  EXPECT_NEAR(body("Crate").velocity().y, -4.9f, 0.15f);
  // The crate drops 2.5 m, which takes sqrt(2 * 2.5 / 9.81) = 0.71 s or about 36 steps. The speed
  // above was therefore read in the air, and about 139 of all the steps are left for settling.
  steps(150);
  // The ground's top is at -0.5 + 0.5 = 0, so a 1 m crate rests with its centre at 0.5.
  EXPECT_NEAR(at("Crate").position().y, 0.5f, 0.05f);
  EXPECT_NEAR(glm::length(body("Crate").velocity()), 0.0f, 0.05f);
}

TEST_F(Physics, KinematicSwitchStopsTheBodyDeadAndReleaseLetsItMoveAgain) {
  load(R"({"objects": [
    {"name": "Crate", "position": [0, 50, 0], "components": [{"type": "RigidBody", "mass": 10},
                                                            {"type": "SphereCollider", "radius": 0.5}]}]})");
  RigidBody& crate = body("Crate");
  crate.setVelocity(Vec3(3, 0, 0));
  steps(20);
  crate.setKinematic(true);
  // Taken after the switch and before the next step. The comparisons with it are exact, since a
  // held body must not drift even by rounding.
  const Vec3 held = at("Crate").position();
  steps(30);
  EXPECT_EQ(at("Crate").position(), held);
  EXPECT_EQ(crate.velocity(), Vec3(0));
  crate.addForce(Vec3(0, 1e5f, 0), ForceMode::Impulse);  // ignored while kinematic
  steps(5);
  EXPECT_EQ(at("Crate").position(), held);

  crate.setKinematic(false);
  // Ten steps are 0.2 s, a fall of about 0.2 m, well past the 0.1 m asked for. A kept impulse of
  // 1e5 on 10 kg would send the crate up at 10000 m/s instead, and a restored old velocity would
  // show in x.
  steps(10);  // falls again, from rest
  EXPECT_LT(at("Crate").position().y, held.y - 0.1f);
  EXPECT_FLOAT_EQ(at("Crate").position().x, held.x);
}

TEST_F(Physics, KinematicBodyFollowsItsObjectAndPushesDynamicOnes) {
  load(R"({"objects": [
    {"name": "Pusher", "position": [0, 0.5, 0], "components": [{"type": "RigidBody", "isKinematic": true},
                                                              {"type": "BoxCollider", "size": [1, 1, 4]}]},
    {"name": "Ball", "position": [1.1, 0.5, 0], "components": [{"type": "RigidBody", "mass": 1, "useGravity": false},
                                                              {"type": "SphereCollider", "radius": 0.5}]}]})");
  steps(1);
  // The pusher's face starts at 0.5 and the ball's edge at 0.6, so contact comes after about two
  // moves. Moving and stepping take turns; the whole metre in a single step would amount to 50
  // m/s.
  for (int i = 0; i < 20; ++i) {
    at("Pusher").translate(Vec3(0.05f, 0, 0));  // 2.5 m/s
    steps(1);
  }
  EXPECT_FLOAT_EQ(at("Pusher").position().x, 1.0f);
  // The pusher's face ends at 1.0 + 0.5 = 1.5, which puts a ball of radius 0.5 at about 2.0 or
  // beyond. An untouched ball would still be at 1.1.
  EXPECT_GT(at("Ball").position().x, 1.6f);
  EXPECT_GT(body("Ball").velocity().x, 1.0f);
}

TEST_F(Physics, MovingABodysObjectTeleportsItAndKeepsItsVelocity) {
  load(R"({"objects": [
    {"name": "Ball", "components": [{"type": "RigidBody", "useGravity": false},
                                    {"type": "SphereCollider", "radius": 0.5}]}]})");
  body("Ball").setVelocity(Vec3(0, 0, 2));
  steps(10);
  at("Ball").setPosition(Vec3(100, 0, 0));
  steps(10);
  EXPECT_NEAR(at("Ball").position().x, 100.0f, 1e-4f);
  // Only the ten steps after the teleport count: 2 m/s * 0.2 s = 0.4 m. The 0.4 m travelled before
  // it were overwritten by the new position.
  EXPECT_NEAR(at("Ball").position().z, 0.4f, 1e-3f);
  EXPECT_EQ(body("Ball").velocity(), Vec3(0, 0, 2));
}

// One mask to try. The name becomes part of the generated test's name, so it must be unique and
// hold only characters GoogleTest accepts there.
struct ConstraintCase {
  std::int32_t mask;
  const char* name;
};

class Constraints : public Physics, public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(Constraints, FrozenAxesHoldUnderForcesAndContacts) {
  load(R"({"objects": [
    {"name": "Ramp", "rotation": [0, 0, 20], "position": [0, -1, 0],
     "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
    {"name": "Crate", "position": [0.3, 1.5, -0.2], "rotation": [5, 10, 0],
     "components": [{"type": "RigidBody", "mass": 20}, {"type": "BoxCollider", "size": [1, 1, 1]}]}]})");
  RigidBody& crate = body("Crate");
  crate.setConstraints(GetParam().mask);
  // The start values are read after a step with the mask already in force. From then on a frozen
  // position axis has to compare equal exactly, not just nearly.
  steps(1);
  const Vec3 p0 = crate.worldCenterOfMass();
  const Quat r0 = at("Crate").rotation();
  for (int i = 0; i < 120; ++i) {
    // Pushing off centre also turns the crate: (0.4, 0.3, 0.2) x (300, 200, -250) = (-115, 160,
    // -10). With the extra torque this makes (-75, 130, 15), so all three positions and all three
    // rotations are driven and a freeze has something to resist.
    crate.addForceAtPosition(Vec3(300, 200, -250), crate.worldCenterOfMass() + Vec3(0.4f, 0.3f, 0.2f));
    crate.addTorque(Vec3(40, -30, 25));
    steps(1);
  }
  const Vec3 p1 = crate.worldCenterOfMass();
  const std::int32_t m = GetParam().mask;
  for (int axis = 0; axis < 3; ++axis) {
    // Shifting the X flag by the axis number relies on the X, Y and Z flags being neighbouring
    // bits: axis 2 tests kFreezePositionX << 2.
    if (m & (kFreezePositionX << axis)) {
      EXPECT_EQ(p1[axis], p0[axis]) << "position axis " << axis;
    } else {
      // A free axis must really have moved; otherwise a body that is stuck altogether would pass
      // for a correctly frozen one.
      EXPECT_NE(p1[axis], p0[axis]) << "position axis " << axis;
    }
    if (m & (kFreezeRotationX << axis)) {
      // Spin is compared per world axis rather than the orientation, because turning about the
      // free axes changes the orientation even when this axis holds.
      EXPECT_EQ(crate.angularVelocity()[axis], 0.0f) << "rotation axis " << axis;
    }
  }
  // Needs all rotation bits, not just some of them: with one axis free the orientation may change,
  // and only the spin check above applies.
  if ((m & kFreezeRotation) == kFreezeRotation) {
    EXPECT_EQ(at("Crate").rotation(), r0);
  }
}

// Runs the test once per mask, covering single axes, a mix and the full sets. The mixed mask is
// written as a plain number, 26 = 2 + 8 + 16, so three bits are set.
INSTANTIATE_TEST_SUITE_P(Masks, Constraints,
                         ::testing::Values(ConstraintCase{kFreezePositionX, "PositionX"},
                                           ConstraintCase{kFreezePositionY, "PositionY"},
                                           ConstraintCase{kFreezePositionZ, "PositionZ"},
                                           ConstraintCase{26, "PositionXZRotationX"},
                                           ConstraintCase{kFreezeRotation, "Rotation"},
                                           ConstraintCase{kFreezeAll, "All"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Physics, DragSlowsABodyByOnePlusDragTimesTheStepEachStep) {
  load(R"({"objects": [
    {"name": "Puck", "components": [{"type": "RigidBody", "useGravity": false, "drag": 5},
                                    {"type": "SphereCollider", "radius": 0.5}]}]})");
  body("Puck").setVelocity(Vec3(10, 0, 0));
  // With drag 5 and a step of 0.02 s each step divides the speed by 1 + 5 * 0.02 = 1.1. Ten steps
  // leave 10 / 1.1^10 = 3.86 m/s, and the tolerance of 0.04 is the one percent allowed.
  steps(10);
  // Bullet's damping is applied as a power of the step; within 1 % of the rule.
  EXPECT_NEAR(body("Puck").velocity().x, 10.0f * std::pow(1.0f / 1.1f, 10.0f), 0.04f);
}

TEST_F(Physics, CollidersOnChildrenMoveWithTheBodyOfTheirParent) {
  load(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [50, 1, 50]}]},
    {"name": "Cart", "position": [0, 2, 0], "components": [{"type": "RigidBody", "mass": 100}], "children": [
      {"name": "Left", "position": [-1, 0, 0], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]},
      {"name": "Right", "position": [1, 0, 0], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]}]}]})");
  // The cart has no collider of its own, so it can only come to rest through its children's boxes.
  // Their half height of 0.25 over a ground top at 0 gives the expected height for cart and
  // children alike.
  steps(150);
  EXPECT_NEAR(at("Cart").position().y, 0.25f, 0.05f);  // rests on both feet
  EXPECT_NEAR(at("Cart/Left").position().y, 0.25f, 0.05f);
  // A collider without a body on its own object reports the one of its parent; a collider with
  // none above it is static and reports null.
  EXPECT_EQ(at("Cart/Left").getComponent<Collider>()->attachedRigidbody(), &body("Cart"));
  EXPECT_EQ(at("Ground").getComponent<Collider>()->attachedRigidbody(), nullptr);
}

TEST_F(Physics, ExplosionPushFallsOffLinearlyWithDistanceAndStopsAtTheRadius) {
  load(R"({"objects": [
    {"name": "Near", "position": [2, 0, 0], "components": [{"type": "RigidBody", "mass": 2, "useGravity": false},
                                                          {"type": "SphereCollider", "radius": 0.2}]},
    {"name": "Mid", "position": [0, 0, 5], "components": [{"type": "RigidBody", "mass": 2, "useGravity": false},
                                                         {"type": "SphereCollider", "radius": 0.2}]},
    {"name": "Far", "position": [-8, 0, 0], "components": [{"type": "RigidBody", "mass": 2, "useGravity": false},
                                                          {"type": "SphereCollider", "radius": 0.2}]},
    {"name": "Out", "position": [0, 0, -12], "components": [{"type": "RigidBody", "mass": 2, "useGravity": false},
                                                           {"type": "SphereCollider", "radius": 0.2}]}]})");
  struct Case {
    const char* path;
    float distance;
    Vec3 away;
  };
  // One body per direction, so a wrong sign or axis shows up. The last lies beyond the radius of
  // 10 and must not be pushed at all.
  const Case cases[] = {{"Near", 2, {1, 0, 0}}, {"Mid", 5, {0, 0, 1}}, {"Far", 8, {-1, 0, 0}}, {"Out", 12, {0, 0, -1}}};
  // No step is run: the impulse has to show in the velocity at once, which leaves drag, contacts
  // and movement out of the result.
  for (const Case& c : cases) body(c.path).addExplosionForce(100, Vec3(0), 10, 0, ForceMode::Impulse);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Near gets 100 * (1 - 2 / 10) / 2 = 40 m/s, Mid 25 and Far 10. The distance runs to the
    // body's centre; measured to the sphere's surface, Near would get 41.
    const float expected = c.distance < 10 ? 100 * (1 - c.distance / 10) / 2 : 0;  // m/s for 2 kg
    EXPECT_NEAR(glm::length(body(c.path).velocity()), expected, 1e-3f);
    // A body at rest has no direction, and normalizing its zero velocity would give NaN.
    if (expected > 0) {
      EXPECT_NEAR(glm::dot(glm::normalize(body(c.path).velocity()), c.away), 1.0f, 1e-4f);
    }
  }
}

TEST_F(Physics, ExplosionUpwardModifierLiftsWhatItThrows) {
  load(R"({"objects": [
    {"name": "Part", "position": [5, 0, 0], "components": [{"type": "RigidBody", "mass": 1, "useGravity": false},
                                                          {"type": "BoxCollider"}]}]})");
  body("Part").addExplosionForce(100, Vec3(0), 20, 20, ForceMode::Impulse);
  const Vec3 v = body("Part").velocity();
  // The push points from (0, -20, 0) to (5, 0, 0), so up to sideways is 20 to 5. A ratio of 4
  // clears the 3 asked for here.
  EXPECT_GT(v.y, 3 * v.x);  // the centre seems 20 m below: mostly up
  EXPECT_GT(v.x, 0);
}

// ---- events ---------------------------------------------------------------------------

constexpr const char* kVolumeScene = R"({"objects": [
  {"name": "Volume", "position": [0, 2, 0],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]}, {"type": "ContactLog", "id": "vol"}]},
  {"name": "Ball", "position": [-5, 2, 0],
   "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.5},
                  {"type": "ContactLog", "id": "ball"}]}]})";

TEST_F(Physics, TriggerEnterStayAndExitArriveInOrderOncePerStep) {
  load(kVolumeScene);
  body("Ball").setVelocity(Vec3(5, 0, 0));  // overlaps for x in (-2.5, 2.5): 1 s = 50 steps
  // At 0.1 m a step the ball goes from -5 to 10, entering after about 25 steps and leaving after
  // about 75, so the exit lies well inside the run.
  steps(150);
  const auto vol = folded("vol");
  // Stops the test on a wrong count, because the lines below index the vector.
  ASSERT_EQ(vol.size(), 3u);
  EXPECT_EQ(vol[0], "vol.enter:Ball");
  // The ball meets the volume's edge right at a step boundary, where rounding decides which side a
  // step falls on, so a few counts are allowed.
  EXPECT_THAT(vol[1], ::testing::MatchesRegex("vol\\.stay:Ball x(48|49|50)"));
  EXPECT_EQ(vol[2], "vol.exit:Ball");
  EXPECT_EQ(folded("ball").front(), "ball.enter:Volume");
  EXPECT_EQ(folded("ball").back(), "ball.exit:Volume");
}

TEST_F(Physics, BoxVolumesSeeBoxesExactlyWhileTheyOverlap) {
  // A 2 m volume turned 45 degrees (a diamond reaching 1.414 m along x and z) and a
  // 1 m box. Some places are inside the volume's bounding box but apart from it.
  struct Case {
    Vec3 at;
    bool overlaps;
  };
  // Along x the limit is 1.414 + 0.5 = 1.914. Along the diagonal the volume's face is 1 m out and
  // the box's corner reaches 0.707, so they part at 1.707: 1.15 * 1.414 = 1.63 overlaps, 1.3 *
  // 1.414 = 1.84 does not. Upwards the limit is 1 + 0.5 = 1.5.
  const Case cases[] = {
      {{1.85f, 0, 0}, true},    // the box's face meets the diamond's corner
      {{2.0f, 0, 0}, false},
      {{1.15f, 0, 1.15f}, true},
      {{1.3f, 0, 1.3f}, false},  // apart across the diamond's face, though the bounds overlap
      {{0, 1.45f, 0}, true},
      {{0, 1.55f, 0}, false},
  };
  for (const Case& c : cases) {
    // Every place starts with a new engine and an empty journal, so events of one case cannot leak
    // into the next.
    SetUp();
    load(R"({"objects": [
      {"name": "Volume", "rotation": [0, 45, 0],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "ContactLog", "id": "vol"}]},
      {"name": "Crate", "position": [9, 0, 0],
       "components": [{"type": "RigidBody", "isKinematic": true}, {"type": "BoxCollider", "size": [1, 1, 1]},
                      {"type": "ContactLog", "id": "crate"}]}]})");
    // Runs one step with the crate far outside, so that the overlap begins with the move and not
    // with the loading of the scene.
    steps(1);
    at("Crate").setPosition(c.at);
    // The first of the three steps reports the enter and the other two a stay each, hence "x2"
    // below.
    steps(3);
    const std::vector<std::string> expected =
        c.overlaps ? std::vector<std::string>{"vol.enter:Crate", "vol.stay:Crate x2"} : std::vector<std::string>{};
    EXPECT_EQ(folded("vol"), expected) << glm::to_string(c.at);
    at("Crate").setPosition(Vec3(9, 0, 0));
    steps(1);
    // Without an overlap the list is empty, and back() on an empty vector is undefined.
    if (c.overlaps) {
      EXPECT_EQ(folded("vol").back(), "vol.exit:Crate") << glm::to_string(c.at);
    }
  }
}

TEST_F(Physics, HidingOrDestroyingABodyInsideAVolumeSendsExitOnce) {
  load(kVolumeScene);
  // The ball has no gravity and no velocity, so it stays at the volume's centre and leaves only
  // through what the test does to it.
  at("Ball").setPosition(Vec3(0, 2, 0));
  steps(5);
  at("Ball").setShown(false);
  steps(5);
  EXPECT_EQ(folded("vol").back(), "vol.exit:Ball");
  EXPECT_EQ(folded("ball").back(), "ball.stay:Volume x4");  // the hidden ball hears nothing more

  journal().clear();
  at("Ball").setShown(true);
  // Showing the ball again counts as a new visit: one enter, then a stay for each of the other two
  // steps.
  steps(3);
  EXPECT_THAT(folded("vol"), ElementsAre("vol.enter:Ball", "vol.stay:Ball x2"));

  journal().clear();
  engine->destroy(at("Ball"));  // at the end of the frame, after its step
  steps(3);
  // Matches the whole list, so a second exit or a stay after it would fail the test.
  EXPECT_THAT(folded("vol"), ElementsAre("vol.stay:Ball x1", "vol.exit:Ball"));
}

TEST_F(Physics, DisablingTheVolumeColliderSendsExitToWhatIsInside) {
  load(kVolumeScene);
  at("Ball").setPosition(Vec3(0, 2, 0));
  steps(3);
  // Switches off the collider alone, not its object. The ball's side has to get its exit too,
  // although the ball itself did not change.
  at("Volume").getComponent<Collider>()->setEnabled(false);
  steps(3);
  EXPECT_EQ(folded("ball").back(), "ball.exit:Volume");
  EXPECT_EQ(folded("vol").back(), "vol.exit:Ball");  // the volume's other components still listen
  journal().clear();
  at("Volume").getComponent<Collider>()->setEnabled(true);
  // The ball has not moved, yet switching the collider on again must report it as newly entered.
  steps(2);
  EXPECT_THAT(folded("ball"), ElementsAre("ball.enter:Volume", "ball.stay:Volume x1"));
}

TEST_F(Physics, StaticCollidersAndStaticVolumesNeverPair) {
  load(R"({"objects": [
    {"name": "Wall", "components": [{"type": "BoxCollider", "size": [4, 4, 4]}, {"type": "ContactLog", "id": "wall"}]},
    {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 6, 6]},
                                    {"type": "ContactLog", "id": "zone"}]}]})");
  // Both boxes are centred on the origin and overlap fully, but neither has a rigid body, so
  // nothing may be reported however long it runs.
  steps(10);
  EXPECT_TRUE(journal().empty());
  // The journal alone would not show a pair that is tracked in silence, so the world's own count
  // is checked too.
  EXPECT_EQ(engine->system<PhysicsWorld>().stats().triggerPairs, 0u);
}

TEST_F(Physics, EventsReachTheBodysObjectAsWellAsTheCollidersOwn) {
  load(R"({"objects": [
    {"name": "Zone", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 3}]},
    {"name": "Truck", "position": [0, 0, 0], "components": [{"type": "RigidBody", "isKinematic": true},
                                                           {"type": "ContactLog", "id": "root"}],
     "children": [{"name": "Hull", "tag": "PlayerCollider",
                   "components": [{"type": "BoxCollider"}, {"type": "ContactLog", "id": "hull"}]}]}]})");
  // The body sits on Truck and the collider on Hull. Each of the two objects must hear every event
  // exactly once: an enter in the first step and a stay in the second.
  steps(2);
  EXPECT_THAT(folded("root"), ElementsAre("root.enter:Zone", "root.stay:Zone x1"));
  EXPECT_THAT(folded("hull"), ElementsAre("hull.enter:Zone", "hull.stay:Zone x1"));
}

TEST_F(Physics, CollisionReachesBothSidesOnceWithContactsAndImpulse) {
  load(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "ContactLog", "id": "ground"}]},
    {"name": "Crate", "position": [0, 2, 0],
     "components": [{"type": "RigidBody", "mass": 10}, {"type": "BoxCollider"}, {"type": "ContactLog", "id": "crate"}]},
    {"name": "Ball", "position": [6, 0.6, 0],
     "components": [{"type": "RigidBody", "mass": 1, "useGravity": false}, {"type": "SphereCollider", "radius": 0.5},
                    {"type": "ContactLog", "id": "ball"}]}]})");
  steps(60);
  // The crate lands after about 28 of the 60 steps and then lies on the ground. The single line
  // shows that a lasting contact is reported only when it begins.
  EXPECT_THAT(folded("ground"), ElementsAre("ground.hit:Crate"));
  EXPECT_THAT(folded("crate"), ElementsAre("crate.hit:Ground"));
  auto* crateLog = at("Crate").getComponent<ContactLog>();
  EXPECT_GT(crateLog->lastContacts, 0);
  // Impulse divided by the mass of 10 is the change in speed: a fall from 2 to 0.5 m ends at
  // sqrt(2 * 9.81 * 1.5) = 5.4 m/s, so the impulse is around 54.
  EXPECT_NEAR(crateLog->lastImpulse / 10.0f, std::sqrt(2 * 9.81f * 1.5f), 1.0f);  // the fall's speed

  journal().clear();
  // The ball's centre travels from x = 6 to about 1.0 before it touches the crate: 5 m at 8 m/s,
  // about 31 steps. Hanging at 0.6 with a radius of 0.5, it clears the ground on its way.
  body("Ball").setVelocity(Vec3(-8, 0, 0));
  steps(60);
  EXPECT_THAT(folded("ball"), ElementsAre("ball.hit:Crate"));
  // The crate was already lying on the ground, so the ball's hit must not bring a second report of
  // that contact.
  EXPECT_THAT(folded("crate"), ElementsAre("crate.hit:Ball"));
}

TEST_F(Physics, TriggerProbeCountsAndNamesTheLastVisitor) {
  load(R"({"objects": [
    {"name": "Gate", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                                    {"type": "TriggerProbe", "otherTag": "PlayerCollider", "label": "Label"}]},
    {"name": "Label", "components": [{"type": "Text"}]},
    {"name": "Dummy", "position": [0, 0, -4], "components": [{"type": "RigidBody", "useGravity": false},
                                                            {"type": "SphereCollider", "radius": 0.5}]},
    {"name": "Runner", "tag": "PlayerCollider", "position": [0, 0, -4],
     "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.5}]}]})");
  // Both spheres are sent towards the gate at the same speed. Only Runner carries the tag the
  // probe asks for, so counts of one show that Dummy was passed over.
  body("Dummy").setVelocity(Vec3(0, 0, 4));
  body("Runner").setVelocity(Vec3(0, 0, 4));
  steps(150);
  auto* probe = at("Gate").getComponent<TriggerProbe>();
  EXPECT_EQ(probe->enters, 1);
  EXPECT_EQ(probe->exits, 1);
  EXPECT_EQ(probe->inside, 0);
  EXPECT_EQ(probe->lastOther, "Runner");
  // The probe finds its label through the object name given in the scene and writes the visitor's
  // name into the Text there.
  EXPECT_EQ(at("Label").getComponent<Text>()->text, "Runner");
}

// ---- queries --------------------------------------------------------------------------

TEST_F(Physics, LineCastHitsTheFirstColliderOfEveryShape) {
  load(R"({"objects": [
    {"name": "Box", "position": [0, 0, 10], "rotation": [0, 45, 0], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
    {"name": "Sphere", "position": [10, 0, 0], "components": [{"type": "SphereCollider", "radius": 1.5}]},
    {"name": "Capsule", "position": [-10, 0, 0], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 3, "direction": 2}]},
    {"name": "Mesh", "position": [0, -5, 0], "components": [{"type": "MeshCollider",
      "vertices": [[-5, 0, -5], [5, 0, -5], [5, 0, 5], [-5, 0, 5]], "triangles": [0, 2, 1, 0, 3, 2]}]},
    {"name": "Field", "position": [0, 10, 0], "components": [{"type": "HeightFieldCollider", "columns": 3, "rows": 3,
      "spacing": 2, "heights": [0, 0, 0, 1, 1, 1, 2, 2, 2]}]},
    {"name": "Body", "position": [0, 0, -10], "components": [{"type": "RigidBody", "useGravity": false}, {"type": "BoxCollider"}]},
    {"name": "Zone", "position": [0, 0, -5], "components": [{"type": "BoxCollider", "isTrigger": true}]}]})");
  steps(1);
  struct Case {
    Vec3 from, to;
    const char* expected;
    float distance;
    Vec3 normal;
  };
  // Box shows an edge at 10 - 1.414, and 0.3 m beside it the face lies 0.3 further back. At height
  // 0.2 the capsule's round side is sqrt(0.25 - 0.04) = 0.458 before its axis. The field rises 1
  // per 2 m of z, so at z = 1 it is at 10.5, which is 9.5 below the start.
  const Case cases[] = {
      {{0.3f, 0, 0}, {0.3f, 0, 20}, "Box", 10 - std::sqrt(2.0f) + 0.3f, {0.7071f, 0, -0.7071f}},
      {{0, 0, 0}, {20, 0, 0}, "Sphere", 8.5f, {-1, 0, 0}},
      {{0, 0.2f, 0}, {-20, 0.2f, 0}, "Capsule", 10 - std::sqrt(0.25f - 0.04f), {0.9165f, 0.4f, 0}},
      {{1, 0, 1}, {1, -20, 1}, "Mesh", 5, {0, 1, 0}},
      {{1, 20, 1}, {1, 0, 1}, "Field", 9.5f, {0, 2, -1}},
      {{0, 0, 0}, {0, 0, -20}, "Body", 9.5f, {0, 0, 1}},  // through the trigger zone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    RaycastHit hit;
    // A miss must end the test here, because the next line reads through hit.collider.
    ASSERT_TRUE(lineCast(*engine, c.from, c.to, &hit));
    EXPECT_EQ(hit.collider->object().name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    // Compares directions only, so the table may give a normal unscaled, as (0, 2, -1) for the
    // field's slope.
    EXPECT_NEAR(glm::dot(hit.normal, glm::normalize(c.normal)), 1.0f, 1e-3f);
  }
  RaycastHit hit;
  // Goes up beside the height field, which spreads from its object's position towards +x and +z,
  // so x = -3 lies outside it.
  EXPECT_FALSE(lineCast(*engine, Vec3(-3, 0, 3), Vec3(-3, 20, 3)));
  QueryFilter triggers;
  // The same cast met Body behind the zone before; with triggers included the zone, being nearer,
  // has to win.
  triggers.hitTriggers = true;
  ASSERT_TRUE(lineCast(*engine, Vec3(0), Vec3(0, 0, -20), &hit, triggers));
  EXPECT_EQ(hit.collider->object().name(), "Zone");
  QueryFilter skipBody;
  // With this body skipped and triggers left out by default, nothing remains on the line.
  skipBody.ignoreBody = &body("Body");
  EXPECT_FALSE(lineCast(*engine, Vec3(0), Vec3(0, 0, -20), &hit, skipBody));
  EXPECT_EQ(hit.rigidbody, nullptr);
  // ~1u has every bit but bit 0 set, so the sphere in the way is filtered out. The null result
  // pointer is for callers who only need yes or no.
  QueryFilter noLayer;
  noLayer.layerMask = ~1u;  // everything here is on layer 0
  EXPECT_FALSE(lineCast(*engine, Vec3(0), Vec3(20, 0, 0), nullptr, noLayer));
  // Static only: bodies are passed through; a static collider moved into the way
  // by code is met, also where no static collider was before.
  QueryFilter statics;
  statics.staticOnly = true;
  EXPECT_FALSE(lineCast(*engine, Vec3(0), Vec3(0, 0, -20), &hit, statics));
  ASSERT_TRUE(lineCast(*engine, Vec3(0.3f, 0, 0), Vec3(0.3f, 0, 20), &hit, statics));
  EXPECT_EQ(hit.collider->object().name(), "Box");
  EXPECT_FALSE(lineCast(*engine, Vec3(0, 0, 40), Vec3(0, 0, 60), nullptr, statics));
  // The cast just above found this stretch empty, so the hit below can come only from the sphere's
  // new place.
  at("Sphere").setPosition(Vec3(0, 0, 50));
  steps(1);
  ASSERT_TRUE(lineCast(*engine, Vec3(0, 0, 40), Vec3(0, 0, 60), &hit, statics));
  EXPECT_EQ(hit.collider->object().name(), "Sphere");
}

// A static collider's pose is only worked out again when something above it moved:
// moves and turns of its parents, and a new parent, must all reach it.
TEST_F(Physics, StaticCollidersFollowWhatMovesTheirParents) {
  load(R"({"objects": [
    {"name": "Site", "children": [{"name": "Stand", "position": [0, 0, 10], "children": [
      {"name": "Post", "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]}]}]},
    {"name": "Other", "position": [0, 0, -30]}]})");
  // Where a cast along z from 5 m before `z` first meets the post (-1: nowhere).
  const auto hitAt = [&](float z) {
    RaycastHit hit;
    // Adding the cast's start to the distance turns it into a world z: hitAt(10) starts at 5,
    // meets the 2 m post's face after 4 m and returns 9.
    return lineCast(*engine, Vec3(0, 0, z - 5), Vec3(0, 0, z + 5), &hit) ? hit.distance + z - 5 : -1.0f;
  };
  steps(3);
  EXPECT_NEAR(hitAt(10), 9, 1e-3f);
  at("Site").setPosition(Vec3(0, 0, 5));  // the grandparent moves
  steps(1);
  EXPECT_NEAR(hitAt(15), 14, 1e-3f);
  // The site stands at 5, so a local 20 puts the post at 25 and its near face at 24.
  at("Site/Stand").setLocalPosition(Vec3(0, 0, 20));  // the parent moves
  steps(1);
  EXPECT_NEAR(hitAt(25), 24, 1e-3f);
  // Half a turn about the site at z = 5 flips the offset of 20: 5 - 20 = -15. The old place at 25
  // must then be empty.
  at("Site").setRotation(quatFromEuler({0, 180, 0}));  // turns the stand round to z = -15
  steps(1);
  EXPECT_NEAR(hitAt(-15), -16, 1e-3f);
  EXPECT_FLOAT_EQ(hitAt(25), -1);
  // The local offset of 20 under Other at -30 gives -10, with the near face at -11. The half turn
  // of the old parent no longer counts.
  at("Site/Stand").setParent(&at("Other"), false);  // its local place, now under Other
  steps(1);
  EXPECT_NEAR(hitAt(-10), -11, 1e-3f);
}

TEST_F(Physics, CharacterMoverSlidesAlongWallsAndStandsOnTheGround) {
  load(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Wall", "position": [0, 1, 3], "components": [{"type": "BoxCollider", "size": [20, 2, 1]}]},
    {"name": "Zone", "position": [0, 1, 1], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}]},
    {"name": "Walker", "position": [0, 0.5, 0], "components": [{"type": "CharacterMover", "radius": 0.4, "height": 1.8}]}]})");
  steps(1);
  auto& mover = *at("Walker").getComponent<CharacterMover>();
  // Diagonally into the wall (through the trigger zone, which does not stop it).
  for (int i = 0; i < 60; ++i) mover.Move(Vec3(0.05f, 0, 0.1f));
  const Vec3 p = at("Walker").position();
  EXPECT_NEAR(p.z, 3 - 0.5f - 0.4f - mover.skinWidth, 0.02f);  // against the wall
  EXPECT_GT(p.x, 2.5f);  // slid along it
  EXPECT_NE(mover.collisionFlags() & kCharacterSides, 0);
  // Down onto the ground: the capsule's foot (0.9 below its centre) stops on it.
  for (int i = 0; i < 20; ++i) mover.Move(Vec3(0, -0.2f, 0));
  EXPECT_TRUE(mover.isGrounded());
  // The object's own position ends one skin width above the ground, not 0.9 higher, so it marks
  // the foot of the capsule and not its centre.
  EXPECT_NEAR(at("Walker").position().y, mover.skinWidth, 0.02f);
}

// ---- worlds -----------------------------------------------------------------------------

TEST_F(Physics, ReloadingASceneStartsAFreshWorldThatRunsTheSame) {
  auto run = [&] {
    // An empty string means the scene loaded. EXPECT is used because the ASSERT macros return
    // without a value and cannot stand in a lambda that returns one.
    EXPECT_EQ(engine->loadSceneNow("PhysStack"), "");
    steps(120);
    std::vector<float> state;
    for (const auto& r : engine->roots()) {
      const Vec3 p = r->position();
      state.insert(state.end(), {p.x, p.y, p.z});
    }
    return state;
  };
  const auto first = run();
  const auto second = run();
  // Has to hold before the bytes are compared, since memcmp reads first.size() floats from both
  // vectors.
  ASSERT_EQ(first.size(), second.size());
  // Compares the bits, with no tolerance: any difference in order or rounding between the two runs
  // fails.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // Shows 120 and not 240, because the second load replaced the world and its counters.
  EXPECT_EQ(engine->system<PhysicsWorld>().stats().steps, 120u);
}

}  // namespace
}  // namespace qm::test
