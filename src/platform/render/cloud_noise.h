#pragma once
// The sky's cloud texture, made when the renderer starts: tiling fractal value
// noise, the same on every run.

#include <cstdint>
#include <vector>

namespace qm {

// `size` x `size` values (0..255, rows in order), tiling in both directions;
// `size` a power of two from 16 up.
std::vector<std::uint8_t> cloudNoise(int size);

}  // namespace qm
