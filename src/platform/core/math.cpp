#include "platform/core/math.h"

#include <cmath>

namespace qm {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float wrapDegrees(float d) {
  float w = std::fmod(d, 360.0f);
  if (w < 0) w += 360.0f;
  if (w >= 360.0f) w -= 360.0f;
  return w == 0.0f ? 0.0f : w;  // no negative zero
}
}  // namespace

Quat quatFromEuler(const Vec3& degrees) {
  const Quat qx = glm::angleAxis(degrees.x * kDegToRad, kRight);
  const Quat qy = glm::angleAxis(degrees.y * kDegToRad, kUp);
  const Quat qz = glm::angleAxis(degrees.z * kDegToRad, kForward);
  return glm::normalize(qy * qx * qz);
}

Vec3 eulerFromQuat(const Quat& qIn) {
  // Decompose R = Ry * Rx * Rz. With m = rotation matrix (column-major, m[col][row]):
  // m[2][1] = -sin(x); m[2][0] = cos(x) sin(y); m[2][2] = cos(x) cos(y);
  // m[0][1] = cos(x) sin(z); m[1][1] = cos(x) cos(z).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  const float sx = -m[2][1];
  float x, y, z;
  if (std::abs(sx) < 0.999999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: pitch is +-90 degrees; fold the roll into the heading.
    x = sx > 0 ? 1.5707963267948966f : -1.5707963267948966f;
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {wrapDegrees(x * kRadToDeg), wrapDegrees(y * kRadToDeg), wrapDegrees(z * kRadToDeg)};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along the up hint: pick any perpendicular right axis.
    r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;  // image of +X
  m[1] = u;  // image of +Y
  m[2] = f;  // image of +Z
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace qm
