// Physics step costs.
//
//   build/release/quillmoor_bench --benchmark_filter=Physics
//
// Target: one physics step with the player's truck, 5 AI cars, 200 static
// colliders and 50 trigger volumes under 0.3 ms on one core. The trucks drive
// round a ring road lined with the static boxes, through the trigger volumes,
// so contacts, trigger stays and enters and leaves are all in the figure.

#include "game_types.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/trigger_probe.h"
#include "platform/platform_types.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/waypoint_route.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace qm {
namespace {

constexpr float kRing = 120;  // road radius (m)
constexpr double kStep = 0.02;

struct RingRoad {
  std::unique_ptr<Engine> engine;
  std::vector<SceneObject*> trucks;
};

SceneObject& staticBox(Engine& e, const std::string& name, Vec3 at, Vec3 size, float heading, bool trigger) {
  SceneObject& o = e.createObject(name);
  o.setPositionAndRotation(at, quatFromEuler(Vec3(0, heading, 0)));
  auto& box = o.addComponent<BoxCollider>();
  box.setSize(size);
  box.setTrigger(trigger);
  if (trigger) o.addComponent<TriggerProbe>();
  return o;
}

RingRoad buildRingRoad() {
  // The trucks' templates carry game components too (their wheel smoke), so the
  // game's types are needed even when this benchmark runs alone.
  registerPlatformTypes();
  registerGameTypes();
  EngineConfig cfg;
  cfg.contentDir = QM_DEFAULT_CONTENT_DIR;
  cfg.dataDir = std::filesystem::temp_directory_path() / ("quillmoor-physics-bench-" + std::to_string(getpid()));
  RingRoad road;
  road.engine = std::make_unique<Engine>(cfg);
  Engine& e = *road.engine;
  e.loadSceneFromValue("RingRoad", Value::parseJson(R"({"objects": []})"));

  staticBox(e, "Ground", Vec3(0, -1, 0), Vec3(600, 2, 600), 0, false);
  // 199 boxes beside the road (inner and outer verges), 50 volumes across it.
  for (int i = 0; i < 199; ++i) {
    const float a = 2 * 3.14159265f * static_cast<float>(i) / 199.0f;
    const float r = kRing + (i % 2 ? 14.0f : -14.0f);
    staticBox(e, "Block" + std::to_string(i), Vec3(r * std::sin(a), 2, r * std::cos(a)), Vec3(4, 4, 6),
              glm::degrees(a), false);
  }
  for (int i = 0; i < 50; ++i) {
    const float a = 2 * 3.14159265f * static_cast<float>(i) / 50.0f;
    staticBox(e, "Gate" + std::to_string(i), Vec3(kRing * std::sin(a), 2, kRing * std::cos(a)), Vec3(18, 4, 2),
              glm::degrees(a) + 90, true);
  }
  SceneObject& route = e.createObject("Route");
  auto& waypoints = route.addComponent<WaypointRoute>();
  waypoints.loop = true;
  for (int i = 0; i < 24; ++i) {
    const float a = 2 * 3.14159265f * static_cast<float>(i) / 24.0f;
    SceneObject& p = e.createObject("P" + std::to_string(i), &route);
    p.setPosition(Vec3(kRing * std::sin(a), 0, kRing * std::cos(a)));
  }
  // The player's truck and five AI cars, spread round the ring. The player's
  // truck is driven by the autopilot so that it keeps to the road.
  const char* templates[] = {"Truck3", "Truck1", "Truck2", "Truck4", "Truck5", "Truck1"};
  for (int i = 0; i < 6; ++i) {
    const float a = 2 * 3.14159265f * (static_cast<float>(i) + 0.5f) / 6.0f;
    const Vec3 at(kRing * std::sin(a), 0.3f, kRing * std::cos(a));
    SceneObject& t = e.instantiate(e.templateAsset(templates[i]), at, quatFromEuler(Vec3(0, glm::degrees(a) + 90, 0)));
    auto* ai = t.getComponent<AIDriver>();
    ai->route = Ref<WaypointRoute>(&waypoints);
    ai->targetSpeed = 35 + 5.0f * static_cast<float>(i % 3);
    ai->reachRadius = 8;
    ai->setEnabled(true);
    road.trucks.push_back(&t);
  }
  for (int i = 0; i < 250; ++i) e.frame(kStep);  // settle and get going
  return road;
}

// A whole frame of one physics step: the vehicles' step work (wheel rays,
// suspension, tyres, AI), the world step and the event delivery.
void BM_PhysicsStepSixTrucksRingRoad(benchmark::State& state) {
  RingRoad road = buildRingRoad();
  Engine& e = *road.engine;
  for (auto _ : state) e.frame(kStep);
  const PhysicsStats s = e.system<PhysicsWorld>().stats();
  state.counters["bodies"] = static_cast<double>(s.bodies);
  state.counters["statics"] = static_cast<double>(s.staticColliders);
  state.counters["triggerPairs"] = static_cast<double>(s.triggerPairs);
  float speed = 0;
  for (SceneObject* t : road.trucks) speed += t->getComponent<VehicleController>()->speed();
  state.counters["meanKmh"] = speed / static_cast<float>(road.trucks.size());
}
BENCHMARK(BM_PhysicsStepSixTrucksRingRoad)->Unit(benchmark::kMicrosecond);

// The world's own share: the same scene with the vehicles' components standing still.
void BM_PhysicsWorldStepOnly(benchmark::State& state) {
  RingRoad road = buildRingRoad();
  Engine& e = *road.engine;
  PhysicsWorld& world = e.system<PhysicsWorld>();
  for (auto _ : state) world.fixedStep(kStep);
}
BENCHMARK(BM_PhysicsWorldStepOnly)->Unit(benchmark::kMicrosecond);

// One wheel ray against the ring road.
void BM_PhysicsRaycast(benchmark::State& state) {
  RingRoad road = buildRingRoad();
  Engine& e = *road.engine;
  RaycastHit hit;
  float x = 0;
  for (auto _ : state) {
    x = x > 100 ? 0 : x + 0.37f;
    benchmark::DoNotOptimize(raycast(e, Vec3(x, 1.5f, kRing), Vec3(0, -1, 0), 2, &hit));
  }
}
BENCHMARK(BM_PhysicsRaycast)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace qm
