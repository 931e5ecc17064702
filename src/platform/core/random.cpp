/*
 * The seed is expanded into four 32-bit words, which nextU32 steps; the integer and float draws
 * build on it. Since they share that state, the number and order of calls decide every later
 * result.
 */
#include "platform/core/random.h"

namespace qm {

namespace {
std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::reseed(std::uint64_t seed) {
  seed_ = seed;
  std::uint64_t x = seed;
  const std::uint64_t a = splitmix64(x);
  const std::uint64_t b = splitmix64(x);
  s_[0] = static_cast<std::uint32_t>(a);
  s_[1] = static_cast<std::uint32_t>(a >> 32);
  s_[2] = static_cast<std::uint32_t>(b);
  s_[3] = static_cast<std::uint32_t>(b >> 32);
  // An all-zero state would only ever produce zeros.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

std::uint32_t Random::nextU32() {
  const std::uint32_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

std::int32_t Random::range(std::int32_t minInclusive, std::int32_t maxExclusive) {
  // An empty range returns without advancing the state.
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  // With a span of 10 the limit is 4294967290, so the top six raw values are redrawn instead of
  // favouring remainders 0 to 5.
  std::uint64_t r;
  do {
    r = nextU32();
  } while (r >= limit);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r % span));
}

// The upper 24 bits fit a float exactly, and dividing by 2^24 - 1 lets the result reach 1.
float Random::value() { return static_cast<float>(nextU32() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace qm
