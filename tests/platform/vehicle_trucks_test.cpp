// The five truck templates of the game: each reaches its top speed and brakes to
// a stop on the flat, climbs a 30 % grade from a standstill, stops and holds
// precisely at parking speed, and handles like a heavy truck; and the five differ
// as their garage bars say.

#include "bench/truck_figures.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/trigger_probe.h"
#include "platform/vehicle/vehicle_controller.h"
#include "session/DataContainerCar.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace qm::test {
namespace {

// An engine on the game's templates, with a scene from the test data.
std::unique_ptr<Engine> engineWithScene(const std::string& scene) {
  EngineConfig cfg;
  cfg.contentDir = contentDir();
  cfg.dataDir = freshDataDir();
  auto engine = std::make_unique<Engine>(cfg);
  std::ifstream in(testDataDir() / "scenes" / (scene + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(engine->loadSceneFromValue(scene, Value::parseJson(text.str())), "");
  return engine;
}

VehicleController& spawn(Engine& engine, const std::string& templ, Vec3 at) {
  SceneObject& truck = engine.instantiate(engine.templateAsset(templ), at, Quat(1, 0, 0, 0));
  auto* v = truck.getComponent<VehicleController>();
  v->allowDrivingInput = true;  // no on-screen controls here: the keyboard drives it
  return *v;
}

class Trucks : public ::testing::TestWithParam<const char*> {};

TEST_P(Trucks, ReachTheirTopSpeedOnTheFlatWithoutPassingItAndStopWhenBraked) {
  auto engine = engineWithScene("PhysFlat");
  VehicleController& v = spawn(*engine, GetParam(), Vec3(0, 0.3f, -190));
  v.semiAutomaticGear = true;  // the brake pedal stays a brake at a standstill
  runFrames(*engine, 100, kPhysicsStep);
  engine->input().press(Key::W);
  float fastest = 0;
  const double t = runUntil(*engine, 80, [&] {
    fastest = std::max(fastest, v.speed());
    return v.speed() >= v.maxSpeed - 2.5f;
  }, kPhysicsStep).seconds;
  EXPECT_LT(t, 80) << "fastest " << fastest << " of " << v.maxSpeed << " km/h";
  runFrames(*engine, 100, kPhysicsStep);
  fastest = std::max(fastest, v.speed());
  EXPECT_LE(fastest, v.maxSpeed + 0.5f);
  EXPECT_GE(v.speed(), v.maxSpeed - 2.5f);  // holds it

  engine->input().release(Key::W);
  engine->input().press(Key::S);
  const double braking = runUntil(*engine, 20, [&] { return std::abs(v.speed()) < 0.2f; }, kPhysicsStep).seconds;
  EXPECT_LT(braking, 8.0) << "from " << v.maxSpeed << " km/h";
  const Vec3 stopped = v.object().position();
  runFrames(*engine, 100, kPhysicsStep);
  EXPECT_LT(glm::length(v.object().position() - stopped), 0.05f);
  EXPECT_GT(glm::dot(v.object().up(), kUp), 0.999f);  // upright
}

TEST_P(Trucks, ClimbTheThirtyPercentGradeFromAStandstill) {
  auto engine = engineWithScene("PhysGrade");
  VehicleController& v = spawn(*engine, GetParam(), Vec3(0, 0.3f, -8));
  runFrames(*engine, 100, kPhysicsStep);
  engine->input().press(Key::W);
  auto* top = objectAt(*engine, "Top").getComponent<TriggerProbe>();
  const double t = runUntil(*engine, 60, [&] { return top->enters > 0; }, kPhysicsStep).seconds;
  EXPECT_LT(t, 60) << "stuck at z " << v.object().position().z << ", " << v.speed() << " km/h";
  EXPECT_GT(v.object().position().y, 17.0f);
}

TEST_P(Trucks, StopWithinAMetreFromParkingSpeedAndHoldOnTheGradeWithTheHandbrake) {
  auto engine = engineWithScene("PhysGrade");
  VehicleController& v = spawn(*engine, GetParam(), Vec3(0, 0.3f, -25));
  v.semiAutomaticGear = true;
  runFrames(*engine, 100, kPhysicsStep);
  // Creep up to 8 km/h on the flat, then brake hard.
  engine->input().press(Key::W);
  runUntil(*engine, 20, [&] { return v.speed() >= 8; }, kPhysicsStep);
  engine->input().release(Key::W);
  engine->input().press(Key::S);
  const Vec3 from = v.object().position();
  runUntil(*engine, 5, [&] { return std::abs(v.speed()) < 0.05f; }, kPhysicsStep);
  EXPECT_LT(glm::length(v.object().position() - from), 1.0f);
  engine->input().release(Key::S);

  // Up onto the grade, stop there on the handbrake and let go of everything.
  engine->input().press(Key::W);
  runUntil(*engine, 40, [&] { return v.object().position().z > 35; }, kPhysicsStep);
  engine->input().release(Key::W);
  engine->input().press(Key::Space);
  engine->input().press(Key::S);
  runUntil(*engine, 8, [&] { return std::abs(v.speed()) < 0.05f; }, kPhysicsStep);
  engine->input().release(Key::S);
  runFrames(*engine, 25, kPhysicsStep);
  const Vec3 held = v.object().position();
  runFrames(*engine, 250, kPhysicsStep);
  EXPECT_GT(held.y, 5.0f);  // on the slope
  EXPECT_LT(glm::length(v.object().position() - held), 0.02f);
}

// The automatic: the brake that stops the truck holds it there; reverse takes a
// fresh press at a standstill (a quarter of a second) or the press held on a
// second after the stop, and then the brake pedal drives backwards.
TEST(TruckGearbox, TheBrakeHoldsAtTheStopAndReverseTakesAFreshPressOrALongerHold) {
  struct Case {
    const char* name;
    bool fromSpeed, pressAgain;
    double reverseAfter;  // s from the press at a standstill, or from the stop
  };
  const Case cases[] = {
      {"pressed at a standstill", false, false, 0.25},
      {"held through the stop", true, false, 1.0},
      {"let go at the stop and pressed again", true, true, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = engineWithScene("PhysFlat");
    VehicleController& v = spawn(*engine, "Truck1", Vec3(0, 0.3f, -190));
    runFrames(*engine, 100, kPhysicsStep);
    Input& in = engine->input();
    if (c.fromSpeed) {
      in.press(Key::W);
      runUntil(*engine, 20, [&] { return v.speed() >= 30; }, kPhysicsStep);
      in.release(Key::W);
      in.press(Key::S);
      runUntil(*engine, 10, [&] { return std::abs(v.speed()) < 1.8f; }, kPhysicsStep);  // 0.5 m/s
      ASSERT_EQ(v.currentGear, 0) << "still in drive at the stop";
      if (c.pressAgain) {
        in.release(Key::S);
        runFrames(*engine, 5, kPhysicsStep);
        in.press(Key::S);
      }
    } else {
      in.press(Key::S);
    }
    const Vec3 stopped = v.object().position();
    const double took = runUntil(*engine, 3, [&] { return v.currentGear < 0; }, kPhysicsStep).seconds;
    EXPECT_NEAR(took, c.reverseAfter, 0.05);
    EXPECT_LT(glm::length(v.object().position() - stopped), 0.1f) << "held at the stop until then";
    runFrames(*engine, 100, kPhysicsStep);
    EXPECT_LT(v.speed(), -2.0f) << "the brake pedal drives backwards in reverse";
  }
}

// The figures of a template, measured once for the whole test program.
const truck_figures::Figures& figuresOf(const std::string& templ) {
  static std::map<std::string, truck_figures::Figures> cache;
  auto it = cache.find(templ);
  if (it == cache.end()) it = cache.emplace(templ, truck_figures::measure(templ)).first;
  return it->second;
}

TEST_P(Trucks, HandleLikeAHeavyTruck) {
  const truck_figures::Figures& f = figuresOf(GetParam());
  // Sideways grip: a heavy truck's, less on snow.
  EXPECT_LE(f.limitAsphalt, 0.65);
  EXPECT_GE(f.limitAsphalt, 0.45);
  EXPECT_LT(f.limitSnow, 0.8 * f.limitAsphalt);
  // The body rolls visibly before the limit, and not so far that it tips.
  EXPECT_GE(f.rollAt04g, 2.0);
  EXPECT_GE(f.rollAtLimit, 3.0);
  EXPECT_LE(f.rollAtLimit, 15.0);
  // Full lock at full throttle scrubs speed instead of gaining it.
  EXPECT_LT(f.lockSpeedChange, 0.0);
  // Pulling away straight does not rock the body.
  EXPECT_LT(f.pullAwayRoll, 0.5);
  // A full load is felt: slower to 50 km/h and longer to stop from it.
  EXPECT_GT(f.to50Full, f.to50Empty * 1.05);
  EXPECT_GT(f.brake50Full, f.brake50Empty * 1.04);
  // Braking like a truck: about 0.45-0.65 g from 50 km/h, empty.
  const double v = 50 / 3.6;
  EXPECT_GE(f.brake50Empty, v * v / (2 * 0.65 * truck_figures::kG));
  EXPECT_LE(f.brake50Empty, v * v / (2 * 0.45 * truck_figures::kG));
}

INSTANTIATE_TEST_SUITE_P(Templates, Trucks, ::testing::Values("Truck1", "Truck2", "Truck3", "Truck4", "Truck5"),
                         [](const auto& info) { return std::string(info.param); });

TEST(TruckTemplates, AreDistinctInMassEngineTopSpeedAndSteering) {
  auto engine = engineWithScene("PhysFlat");
  std::vector<std::array<float, 4>> seen;
  for (const char* name : {"Truck1", "Truck2", "Truck3", "Truck4", "Truck5"}) {
    const SceneObject& t = engine->templateAsset(name);
    const auto* v = t.getComponent<VehicleController>();
    const auto* b = t.getComponent<RigidBody>();
    ASSERT_TRUE(v && b) << name;
    EXPECT_GE(b->mass(), 8000.0f) << name;  // heavy
    EXPECT_EQ(t.tag(), "PlayerMain") << name;
    std::array<float, 4> key{b->mass(), v->maxEngineTorque, v->maxSpeed, v->maxSteerAngle};
    for (const auto& other : seen) {
      for (std::size_t i = 0; i < key.size(); ++i) EXPECT_NE(key[i], other[i]) << name << " field " << i;
    }
    seen.push_back(key);
  }
}

// A better bar in the garage is a better figure on the road: speed is the top
// speed, acceleration the time to 50 km/h, control the sideways grip, nitro the
// boost of the engine.
TEST(TruckTemplates, DifferAsTheirGarageBarsSay) {
  auto engine = engineWithScene("PhysFlat");
  const SceneObject& owner = engine->templateAsset("PlayerDataController");
  struct Truck {
    std::string name;
    const DataContainerCar* bars;
    const VehicleController* v;
  };
  std::vector<Truck> trucks;
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "Truck" + std::to_string(i);
    const SceneObject* data = owner.findChild("DefaultData/Trucks/" + name);
    ASSERT_TRUE(data) << name;
    trucks.push_back({name, data->getComponent<DataContainerCar>(), engine->templateAsset(name).getComponent<VehicleController>()});
    ASSERT_TRUE(trucks.back().bars && trucks.back().v) << name;
  }
  for (const Truck& a : trucks) {
    for (const Truck& b : trucks) {
      const std::string pair = a.name + " over " + b.name;
      const auto& fa = figuresOf(a.name);
      const auto& fb = figuresOf(b.name);
      if (a.bars->Speed > b.bars->Speed) {
        EXPECT_GT(fa.topSpeed, fb.topSpeed) << pair;
      }
      if (a.bars->Acceleration > b.bars->Acceleration) {
        EXPECT_LT(fa.to50Empty, fb.to50Empty) << pair;
      }
      if (a.bars->Control > b.bars->Control) {
        EXPECT_GT(fa.limitAsphalt, fb.limitAsphalt) << pair;
      }
      if (a.bars->N2O > b.bars->N2O) {
        EXPECT_GT(a.v->nitroTorqueFactor, b.v->nitroTorqueFactor) << pair;
      }
    }
  }
}

}  // namespace
}  // namespace qm::test
