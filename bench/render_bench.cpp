// Frames per second of the busiest scene at 1280 x 720 on the GL renderer (Mesa
// llvmpipe through SDL's offscreen driver when there is no display): the driving
// yard (the practice yard while the yard is not there) with 500 extra objects.
// Run it once per rasteriser thread count, for example
//   LP_NUM_THREADS=2 build/release/quillmoor_bench --benchmark_filter=Render
//   LP_NUM_THREADS=1 build/release/quillmoor_bench --benchmark_filter=Render
// Reported: the median frame over 300 frames as fps, and the draw calls per frame.
// QM_BENCH_QUALITY=N picks the quality level (default: the device's, Medium).

#include "game_types.h"
#include "platform/core/engine.h"
#include "platform/platform_types.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/window/window.h"

#include "bench/render_bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qm {
namespace {

void addClutter(Engine& engine, int count) {
  static const char* const kMeshes[] = {"box", "cylinder", "sphere", "cone", "wedge"};
  static const char* const kMaterials[] = {"red", "blue", "yellow", "grey"};
  SceneObject& root = engine.createObject("Clutter");
  for (int i = 0; i < count; ++i) {
    SceneObject& o = engine.createObject("Thing" + std::to_string(i), &root);
    const float a = static_cast<float>(i) * 0.37f;
    const float r = 15.0f + static_cast<float>(i % 50) * 2.2f;
    o.setLocalPosition({std::cos(a) * r, 0.6f, 20 + std::sin(a) * r});
    o.setLocalEulerAngles({0, static_cast<float>(i * 17 % 360), 0});
    auto& m = o.addComponent<MeshRenderer>();
    m.mesh = kMeshes[i % 5];
    m.material = kMaterials[(i / 5) % 4];
    m.size = {1.2f, 1.2f, 1.2f};
  }
}

void BM_RenderBusiestScene(benchmark::State& state) {
  auto window = bench::openBenchWindow(state);
  if (!window) return;
  EngineConfig cfg;
  cfg.contentDir = QM_DEFAULT_CONTENT_DIR;
  cfg.dataDir = std::filesystem::temp_directory_path() / "quillmoor-render-bench";
  Engine engine(cfg);
  if (const char* q = std::getenv("QM_BENCH_QUALITY"); q && *q) engine.device().qualityLevel = std::atoi(q);
  const std::string scene =
      std::filesystem::exists(engine.scenePath("DrivingYard")) ? "DrivingYard" : "PracticeYard";
  if (const std::string e = engine.loadSceneNow(scene); !e.empty()) {
    state.SkipWithError(e.c_str());
    return;
  }
  addClutter(engine, 500);
  GlRenderer renderer(engine);
  int w = 0, h = 0;
  window->drawableSize(w, h);
  auto frame = [&] {
    engine.frame(1.0 / 60);
    renderer.render(w, h);
    window->swap();
    GlRenderer::finish();
  };
  const double median = bench::medianFrameSeconds(state, 10, 300, frame);
  state.counters["fps_median"] = 1.0 / median;
  state.counters["frame_ms_median"] = median * 1000;
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  state.counters["instances"] = renderer.stats().instances;
  state.counters["quality"] = engine.device().qualityLevel;
  state.SetLabel(scene + " + 500 objects, " + std::to_string(w) + "x" + std::to_string(h) + ", " +
                 window->videoDriver() + ", " + GlRenderer::describeContext());
}
BENCHMARK(BM_RenderBusiestScene)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
