/*
 * Converts colours channel by channel from sRGB to linear light and through a filmic curve, whose
 * inverse comes from solving a quadratic.
 */
#include "platform/render/color_space.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

float filmic(float c) {
  const float x = std::max(c - 0.004f, 0.0f);
  return (x * (6.2f * x + 0.5f)) / (x * (6.2f * x + 1.7f) + 0.06f);
}

// Solves y = x (6.2 x + 0.5) / (x (6.2 x + 1.7) + 0.06) for x >= 0.
float unfilmic(float y) {
  y = std::clamp(y, 0.0f, 0.98f);
  if (y <= 0) return 0;
  // Multiplying out the denominator gives a x^2 + b x + c = 0. With y in (0, 0.98], a is positive
  // and c negative, so only the plus root is positive.
  const float a = 6.2f * (1 - y), b = 0.5f - 1.7f * y, c = -0.06f * y;
  return (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a) + 0.004f;
}

}  // namespace

Vec3 srgbToLinear(Vec3 c) { return c * (c * (c * 0.305306011f + 0.682171111f) + 0.012522878f); }

Vec3 filmicToDisplay(Vec3 linear) { return {filmic(linear.x), filmic(linear.y), filmic(linear.z)}; }

Vec3 displayToFilmic(Vec3 display) { return {unfilmic(display.x), unfilmic(display.y), unfilmic(display.z)}; }

}  // namespace qm
