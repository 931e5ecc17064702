// A level run headless: 90 s of game time with the player's truck driving and
// five AI trucks lapping a route, the HUD and timer running.
//
// Target: under 100 ms of wall-clock time for the 90 s (at least 900 x real time).

#include "level/PlayerVehicleSpawner.h"
#include "platform/core/engine.h"
#include "platform/platform_types.h"
#include "platform/vehicle/ai_driver.h"
#include "session/MConstants.h"
#include "session/game_types.h"

#include <benchmark/benchmark.h>

namespace qm {
namespace {

void BM_NinetySecondRace(benchmark::State& state) {
  registerPlatformTypes();
  registerGameTypes();
  for (auto _ : state) {
    state.PauseTiming();
    MConstants::ResetToStartValues();
    MConstants::CurrentGameMode = MConstants::GAME_MODES::LEVEL;
    EngineConfig cfg;
    cfg.contentDir = QM_TEST_DATA_DIR;
    auto engine = std::make_unique<Engine>(cfg);
    if (const std::string error = engine->loadSceneNow("BenchRace"); !error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    engine->frame(1.0 / 60.0);
    MConstants::isGameStarted = true;
    SceneObject* player = PlayerVehicleSpawner::instance ? PlayerVehicleSpawner::instance->player.get() : nullptr;
    if (auto* driver = player ? player->getComponent<AIDriver>() : nullptr) {
      driver->followRoute(Ref<SceneObject>(engine->find("Route")));
      driver->startDriving();
    }
    state.ResumeTiming();
    for (int i = 0; i < 90 * 60; ++i) engine->frame(1.0 / 60.0);
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["game_seconds"] = 90;
}
BENCHMARK(BM_NinetySecondRace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qm
