#pragma once
// Vector and rotation types shared by the engine and the game (math_types.h, with
// its conventions), with glm's functions, rotations and matrices.

#include "platform/core/math_types.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
