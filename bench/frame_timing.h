#pragma once
// The median wall-clock time of a rendered frame, for the frame-rate benchmarks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qm::bench {

// Runs `warmUp` untimed frames, then `count` timed ones in each benchmark
// iteration; returns the median of the last iteration's frame times in seconds.
template <class Frame>
double medianFrameSeconds(benchmark::State& state, int warmUp, int count, Frame&& frame) {
  for (int i = 0; i < warmUp; ++i) frame();
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (int i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      frame();
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace qm::bench
