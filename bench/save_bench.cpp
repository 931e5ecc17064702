// Reading and writing a typical profile (5 trucks, 4 environments) in memory.
// bench/save_bench.sh runs these beside the runtime's binary formatter on the
// same bytes.

#include "session/PlayerDataSerializeable.h"

#include <benchmark/benchmark.h>

namespace {

using qm::PlayerCar;
using qm::PlayerDataSerializeable;
using qm::PlayerEnvironment;

// The profile that the C# oracle's Typical() writes (tests/data/saves/profile-typical.Gd).
PlayerDataSerializeable typicalProfile() {
  PlayerDataSerializeable p;
  p.PlayerGold = 1234;
  p.PlayerCash = 56789;
  p.Rank = 3;
  p.xpoints = 420;
  // The values fill PlayerCar by position, so their order has to follow its members. Car 3 is the
  // one row whose last flag is true, in agreement with CurrentSelectedVehicle below.
  p.CarsList.add(PlayerCar{1, 0, 1500, 2, 0.35f, 0.3f, 0.4f, 0.2f, false, false});
  p.CarsList.add(PlayerCar{2, 2500, 3000, 0, 0.45f, 0.4f, 0.45f, 0.3f, true, false});
  p.CarsList.add(PlayerCar{3, 5000, 4500, 5, 1, 1, 1, 1, false, true});
  p.CarsList.add(PlayerCar{4, 8000, 6000, 0, 0.65f, 0.6f, 0.55f, 0.5f, true, false});
  p.CarsList.add(PlayerCar{5, 12000, 8000, 0, 0.75f, 0.7f, 0.65f, 0.6f, true, false});
  p.envioronmentList.add(PlayerEnvironment{1, 0, false});
  p.envioronmentList.add(PlayerEnvironment{2, 1500, false});
  p.envioronmentList.add(PlayerEnvironment{3, 3000, true});
  p.envioronmentList.add(PlayerEnvironment{4, 4500, true});
  p.CurrentSelectedVehicle = 3;
  p.LastUnlockedVehicle = 3;
  p.CurrentEnvironment = 2;
  p.SelectedControl = 2;
  p.isSoundOn = false;
  p.currentSelectMountainLevel = 4;
  p.currentSelectLevel = 7;
  p.isRateUSDone = true;
  p.LastUnlockedLevel = 8;
  p.LastUnlockedMountainLevel = 4;
  p.BestTime = 123.456f;
  p.isNotFirstTime = true;
  p.SensivityValue = 0.8f;
  p.isHighQuality = true;
  return p;
}

void BM_ProfileRead(benchmark::State& state) {
  // Encoded once before the loop, so only decoding is timed.
  const std::vector<std::uint8_t> bytes = qm::nrbf::encode(PlayerDataSerializeable::recordType(), typicalProfile());
  for (auto _ : state) {
    // A new profile is built and destroyed on each pass, so the cost of its lists is part of the
    // figure.
    PlayerDataSerializeable p = qm::nrbf::decode(bytes, PlayerDataSerializeable::recordType());
    benchmark::DoNotOptimize(p);
  }
  // Passes times the size of one profile, from which the library reports bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ProfileRead)->Unit(benchmark::kMicrosecond);

void BM_ProfileWrite(benchmark::State& state) {
  // Built once and const, so each pass encodes the same data.
  const PlayerDataSerializeable p = typicalProfile();
  for (auto _ : state) {
    // The output vector is new on each pass, so its allocation counts towards the write time.
    // DoNotOptimize keeps the compiler from dropping a result that nothing else reads.
    std::vector<std::uint8_t> bytes = qm::nrbf::encode(PlayerDataSerializeable::recordType(), p);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ProfileWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
