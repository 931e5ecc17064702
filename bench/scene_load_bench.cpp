// Loading each gameplay scene the way the menu does: in the background while the
// current scene runs, ready when the frame that swaps it in has run. A fresh engine
// per run, so the templates the scene copies are read as well.
//
// Target: under 0.5 s per scene.

#include "game_types.h"
#include "platform/core/engine.h"
#include "platform/platform_types.h"
#include "session/MConstants.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace qm {
namespace {

using Mode = MConstants::GAME_MODES;

void loadInBackground(benchmark::State& state, const std::string& scene, Mode mode, int level) {
  registerPlatformTypes();
  registerGameTypes();
  for (auto _ : state) {
    state.PauseTiming();
    MConstants::ResetToStartValues();
    MConstants::CurrentGameMode = mode;
    MConstants::CurrentLevelNumber = level;
    EngineConfig cfg;
    cfg.contentDir = QM_DEFAULT_CONTENT_DIR;
    auto engine = std::make_unique<Engine>(cfg);
    engine->frame(1.0 / 60.0);
    state.ResumeTiming();
    engine->loadSceneInBackground(scene);
    int frames = 0;
    while (engine->sceneName() != scene && frames < 100000) {
      engine->frame(1.0 / 60.0);
      ++frames;
    }
    engine->frame(1.0 / 60.0);  // the scene's first frame: spawn, level shown
    state.PauseTiming();
    if (engine->sceneName() != scene) state.SkipWithError(("not loaded: " + scene).c_str());
    engine.reset();
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(loadInBackground, city, std::string("Garbage_Truck_Environmnet_Final_05"), Mode::LEVEL, 1)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(loadInBackground, snow, std::string("5th_Snow_Environmnet"), Mode::MOUNTAIN_LEVELS, 1)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(loadInBackground, summer, std::string("6th_Summer_Environmnet"), Mode::MOUNTAIN_LEVELS, 2)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(loadInBackground, free_roam, std::string("Garbage_Truck_Environmnet_Free"), Mode::FREE, 1)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(loadInBackground, parking, std::string("Prado_Parking Environment New"), Mode::TRUCK_PARKING, 1)
    ->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qm
