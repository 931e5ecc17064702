#pragma once
// What the frame-rate benchmarks share: a hidden window (offscreen without a
// display) and the median wall-clock time of a rendered frame.

#include "game_types.h"
#include "platform/platform_types.h"
#include "platform/window/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qm::bench {

// Registers the types and opens the window, or marks the benchmark skipped and
// returns null when no GL context can be had.
inline std::unique_ptr<Window> openBenchWindow(benchmark::State& state) {
  registerPlatformTypes();
  registerGameTypes();
  WindowOptions wo;
  wo.offscreen = std::getenv("DISPLAY") == nullptr;
  wo.hidden = true;
  wo.vsync = false;
  wo.allowOffscreenFallback = true;
  std::string error;
  auto window = Window::open(wo, error);
  if (!window) state.SkipWithError(("no GL context: " + error).c_str());
  return window;
}

struct FrameTimes {
  double median = 0;  // s
  double slow1 = 0;   // s: the frame time that 1 % of the frames exceed (the 1st percentile of the frame rate)
};

// Runs `warmUp` untimed frames, then `count` timed ones in each benchmark
// iteration; returns the last iteration's median and 99th-percentile frame times.
template <class Frame>
FrameTimes frameTimes(benchmark::State& state, int warmUp, int count, Frame&& frame) {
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
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  const std::size_t slow = std::min(times.size() - 1, times.size() * 99 / 100);
  return {times[times.size() / 2], times[slow]};
}

template <class Frame>
double medianFrameSeconds(benchmark::State& state, int warmUp, int count, Frame&& frame) {
  return frameTimes(state, warmUp, count, frame).median;
}

}  // namespace qm::bench
