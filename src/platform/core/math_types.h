#pragma once
// Vector and rotation types shared by the engine and the game, without glm's
// functions: the vectors are complete (fields, arithmetic), the rotation `Quat` is
// only declared. Code that computes with rotations, matrices or glm's functions
// (length, normalize, dot...) includes platform/core/math.h.
//
// Conventions: Y is up, +Z is forward, +X is right. Euler angles are in degrees and
// are applied roll (Z) first, then pitch (X), then heading (Y), so a rotation
// (0, h, 0) is a pure heading.

#include <glm/fwd.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace qm {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

// Rotation from Euler angles in degrees, order as above.
Quat quatFromEuler(const Vec3& degrees);
// Euler angles in degrees of a rotation, each in [0, 360); inverse of quatFromEuler.
Vec3 eulerFromQuat(const Quat& q);
// Rotation whose forward (+Z) looks along `forward`, with `up` as the up hint.
// A zero `forward` gives the identity.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

inline constexpr float kPi = 3.14159265358979f;

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

}  // namespace qm
