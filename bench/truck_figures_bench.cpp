// The driving of the five trucks in figures (bench/truck_figures.h says how each
// is measured): top speed on the flat at full throttle (and the time to reach it),
// the distance braking from it takes, the time to climb the 30 % grade from a
// standstill, the sideways grip limit on asphalt and snow, the body roll at 0.4 g
// and at the limit, what 6 s of full lock at full throttle from 55 km/h does to
// the speed, the roll while pulling away, and 0-50 km/h and braking from 50 km/h,
// empty and with a full load.
//
//   build/release/quillmoor_bench --benchmark_filter=TruckFigures
//
// The counters are the figures (km/h, m, s, g, degrees); the times are only what
// it costs to find them.

#include "bench/truck_figures.h"
#include "platform/platform_types.h"
#include "session/game_types.h"

#include <benchmark/benchmark.h>

namespace qm {
namespace {

void BM_TruckFigures(benchmark::State& state) {
  registerPlatformTypes();
  registerGameTypes();
  const std::string templ = "Truck" + std::to_string(state.range(0));
  truck_figures::Figures f;
  for (auto _ : state) f = truck_figures::measure(templ);
  state.counters["top_kmh"] = f.topSpeed;
  state.counters["reach_s"] = f.reachSeconds;
  state.counters["brake_m"] = f.brakingMetres;
  state.counters["climb_s"] = f.climbSeconds;
  state.counters["limit_g"] = f.limitAsphalt;
  state.counters["snow_g"] = f.limitSnow;
  state.counters["roll04_deg"] = f.rollAt04g;
  state.counters["rollmax_deg"] = f.rollAtLimit;
  state.counters["lock_dkmh"] = f.lockSpeedChange;
  state.counters["pullaway_deg"] = f.pullAwayRoll;
  state.counters["to50_s"] = f.to50Empty;
  state.counters["to50full_s"] = f.to50Full;
  state.counters["brake50_m"] = f.brake50Empty;
  state.counters["brake50full_m"] = f.brake50Full;
}
BENCHMARK(BM_TruckFigures)->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
