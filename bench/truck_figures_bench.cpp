// The driving of the five trucks in figures, to keep it unchanged while the physics
// gets faster: top speed on the flat at full throttle (and the time to reach it),
// the distance braking from it takes, and the time to climb the 30 % grade from a
// standstill.
//
//   build/release/quillmoor_bench --benchmark_filter=TruckFigures
//
// The counters are the figures (km/h, m, s); the times are only what it costs to
// find them.

#include "game_types.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/trigger_probe.h"
#include "platform/platform_types.h"
#include "platform/vehicle/vehicle_controller.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace qm {
namespace {

constexpr double kStep = 0.02;

std::unique_ptr<Engine> engineWithScene(const std::string& scene) {
  EngineConfig cfg;
  cfg.contentDir = QM_DEFAULT_CONTENT_DIR;
  cfg.dataDir = std::filesystem::temp_directory_path() / ("quillmoor-truck-bench-" + std::to_string(getpid()));
  auto engine = std::make_unique<Engine>(cfg);
  std::ifstream in(std::filesystem::path(QM_TEST_DATA_DIR) / "scenes" / (scene + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  if (const std::string error = engine->loadSceneFromValue(scene, Value::parseJson(text.str())); !error.empty())
    throw std::runtime_error(error);
  return engine;
}

VehicleController& spawn(Engine& engine, const std::string& templ, Vec3 at) {
  SceneObject& truck = engine.instantiate(engine.templateAsset(templ), at, Quat(1, 0, 0, 0));
  auto* v = truck.getComponent<VehicleController>();
  v->allowDrivingInput = true;
  return *v;
}

template <class F>
double runUntil(Engine& engine, double seconds, F done) {
  const double start = engine.time();
  while (engine.time() - start < seconds && !done()) engine.frame(kStep);
  return engine.time() - start;
}

struct Figures {
  double reachSeconds = 0;  // at full throttle to 2.5 km/h under the top speed
  double topSpeed = 0;      // km/h 2 s after that
  double brakingMetres = 0; // from there to a stop
  double climbSeconds = 0;  // from a standstill to the top of the grade
};

Figures measure(const std::string& templ) {
  Figures f;
  {
    auto engine = engineWithScene("PhysFlat");
    VehicleController& v = spawn(*engine, templ, Vec3(0, 0.3f, -190));
    v.semiAutomaticGear = true;
    for (int i = 0; i < 100; ++i) engine->frame(kStep);
    engine->input().press(Key::W);
    f.reachSeconds = runUntil(*engine, 80, [&] { return v.speed() >= v.maxSpeed - 2.5f; });
    for (int i = 0; i < 100; ++i) engine->frame(kStep);
    f.topSpeed = v.speed();
    engine->input().release(Key::W);
    engine->input().press(Key::S);
    const Vec3 from = v.object().position();
    runUntil(*engine, 20, [&] { return std::abs(v.speed()) < 0.2f; });
    f.brakingMetres = glm::length(v.object().position() - from);
  }
  {
    auto engine = engineWithScene("PhysGrade");
    VehicleController& v = spawn(*engine, templ, Vec3(0, 0.3f, -8));
    for (int i = 0; i < 100; ++i) engine->frame(kStep);
    engine->input().press(Key::W);
    auto* top = engine->find("Top")->getComponent<TriggerProbe>();
    f.climbSeconds = runUntil(*engine, 120, [&] { return top->enters > 0; });
    (void)v;
  }
  return f;
}

void BM_TruckFigures(benchmark::State& state) {
  registerPlatformTypes();
  registerGameTypes();
  const std::string templ = "Truck" + std::to_string(state.range(0));
  Figures f;
  for (auto _ : state) f = measure(templ);
  state.counters["top_kmh"] = f.topSpeed;
  state.counters["reach_s"] = f.reachSeconds;
  state.counters["brake_m"] = f.brakingMetres;
  state.counters["climb_s"] = f.climbSeconds;
}
BENCHMARK(BM_TruckFigures)->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
