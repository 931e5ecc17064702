// Frames per second of each gameplay scene and the main menu at 1280 x 720 on
// the GL renderer (Mesa llvmpipe through SDL's offscreen driver when there is no
// display), at the start of its first level with the mission panel dismissed. Run
// it per thread count:
//   LP_NUM_THREADS=2 build/ci/quillmoor_bench --benchmark_filter=sceneFrames
// Reported: the median of 200 frames and their 1st percentile (the frame time
// that two frames exceed) as fps, with the draw calls and instances.
// Goal with 2 threads: at least 60 fps median and 45 at the 1st percentile at
// quality 1, 30 median at quality 5.

#include "game_types.h"
#include "level/PlayerVehicleSpawner.h"
#include "platform/core/engine.h"
#include "platform/platform_types.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/window/window.h"
#include "session/MConstants.h"

#include "bench/render_bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm {
namespace {

using Mode = MConstants::GAME_MODES;

void sceneFrames(benchmark::State& state, const std::string& scene, Mode mode, int level) {
  auto window = bench::openBenchWindow(state);
  if (!window) return;
  MConstants::ResetToStartValues();
  MConstants::CurrentGameMode = mode;
  MConstants::CurrentLevelNumber = level;
  EngineConfig cfg;
  cfg.contentDir = QM_DEFAULT_CONTENT_DIR;
  cfg.dataDir = std::filesystem::temp_directory_path() / "quillmoor-scene-render-bench";
  auto engine = std::make_unique<Engine>(cfg);
  // QM_BENCH_QUALITY=N draws at quality level N (else the device's default).
  if (const char* q = std::getenv("QM_BENCH_QUALITY")) engine->device().qualityLevel = std::atoi(q);
  if (const std::string e = engine->loadSceneNow(scene); !e.empty()) {
    state.SkipWithError(e.c_str());
    return;
  }
  GlRenderer renderer(*engine);
  int w = 0, h = 0;
  window->drawableSize(w, h);
  auto frame = [&] {
    engine->frame(1.0 / 60);
    renderer.render(w, h);
    window->swap();
    GlRenderer::finish();
  };
  frame();
  if (SceneObject* panel = engine->find("Game/UI/MissionPanel")) panel->setShown(false);
  MConstants::isGameStarted = true;
  const bench::FrameTimes t = bench::frameTimes(state, 10, 200, frame);
  if (t.median <= 0) return;
  state.counters["fps_median"] = 1.0 / t.median;
  state.counters["fps_p1"] = 1.0 / t.slow1;
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  state.counters["instances"] = renderer.stats().instances;
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));

}

BENCHMARK_CAPTURE(sceneFrames, city, std::string("Garbage_Truck_Environmnet_Final_05"), Mode::LEVEL, 1)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrames, snow, std::string("5th_Snow_Environmnet"), Mode::MOUNTAIN_LEVELS, 1)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrames, summer, std::string("6th_Summer_Environmnet"), Mode::MOUNTAIN_LEVELS, 2)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrames, free_roam, std::string("Garbage_Truck_Environmnet_Free"), Mode::FREE, 1)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrames, menu, std::string("UIScene"), Mode::LEVEL, 1)
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneFrames, parking, std::string("Prado_Parking Environment New"), Mode::TRUCK_PARKING, 1)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
