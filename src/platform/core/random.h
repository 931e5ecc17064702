#pragma once
// The run's one random generator (xoshiro128**, seeded through splitmix64), so a
// seed repeats a run exactly on every machine.

#include <cstdint>

namespace qm {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  std::uint64_t seed() const { return seed_; }

  std::uint32_t nextU32();
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  std::int32_t range(std::int32_t minInclusive, std::int32_t maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1].
  float value();

  // The whole generator state, for a replay to start where a recording started.
  struct State {
    std::uint64_t seed = 1;
    std::uint32_t s[4] = {};
  };
  State state() const { return State{seed_, {s_[0], s_[1], s_[2], s_[3]}}; }
  void restore(const State& st) {
    seed_ = st.seed;
    for (int i = 0; i < 4; ++i) s_[i] = st.s[i];
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
  }

 private:
  std::uint64_t seed_ = 1;
  std::uint32_t s_[4] = {};
};

}  // namespace qm
