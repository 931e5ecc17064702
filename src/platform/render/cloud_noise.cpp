/*
 * Builds a square, tileable greyscale noise image, one byte per pixel in row order. Each pixel
 * sums octaves of smoothed lattice noise, then the whole field is stretched to 0..255.
 */
#include "platform/render/cloud_noise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qm {

namespace {

// A lattice value in 0..1 from the cell's coordinates (wrapped by the caller).
float lattice(std::uint32_t x, std::uint32_t y, std::uint32_t octave) {
  // Unsigned arithmetic wraps on overflow, so the hash is well defined and the same inputs give
  // the same value.
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ octave * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Smoothly interpolated noise with `cells` cells across the tile.
float valueNoise(float u, float v, int cells, std::uint32_t octave) {
  const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // The curve has zero slope at both ends, so cells join without visible creases.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    // With 4 cells, index 4 wraps to 0, so the right edge meets the left. Adding cells before the
    // second % keeps negative indices in range.
    return lattice(static_cast<std::uint32_t>(((i % cells) + cells) % cells),
                   static_cast<std::uint32_t>(((j % cells) + cells) % cells), octave);
  };
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

}  // namespace

std::vector<std::uint8_t> cloudNoise(int size) {
  // A request for 8 yields a 16 by 16 image, so the result can be larger than asked.
  size = std::max(size, 16);
  const std::size_t n = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  std::vector<float> field(n);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(size);
      const float v = static_cast<float>(y) / static_cast<float>(size);
      float sum = 0, weight = 0, amplitude = 1;
      int cells = 4;
      // Cells double from 4 and stop at one per pixel: size 16 gets three octaves (4, 8, 16), and
      // all five need at least 64.
      for (std::uint32_t octave = 0; octave < 5 && cells <= size; ++octave) {
        sum += valueNoise(u, v, cells, octave) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        cells *= 2;
      }
      field[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] = sum / weight;
    }
  }
  // Stretched to the whole range: the sum of octaves gathers round the middle.
  const auto [lo, hi] = std::minmax_element(field.begin(), field.end());
  // The floor on span prevents division by zero when the field is flat.
  const float low = *lo, span = std::max(*hi - *lo, 1e-6f);
  std::vector<std::uint8_t> out(n);
  // With low 0.25 and span 0.5, a value of 0.5 maps to 127.5 and rounds to 128.
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::uint8_t>(std::lround(std::clamp((field[i] - low) / span, 0.0f, 1.0f) * 255.0f));
  return out;
}

}  // namespace qm
