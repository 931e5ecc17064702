#pragma once
// The renderer's colour handling, on the CPU as its shaders do it: colours are
// authored as the display shows them (sRGB), lit in linear light, and one filmic
// curve tone-maps the result and encodes it for the display.

#include "platform/core/math.h"

namespace qm {

// An authored (sRGB) colour in linear light; a close cubic fit of the sRGB curve,
// the same as the shaders'.
Vec3 srgbToLinear(Vec3 c);
// The filmic curve: linear light to the display's value, 0 staying 0 and bright
// light rolling off towards 1.
Vec3 filmicToDisplay(Vec3 linear);
// The linear light that filmicToDisplay shows as `display` (clamped below 0.98 a
// channel, which the curve only reaches for very bright light). The sky and the
// fog use it so that they show the colours the scene names.
Vec3 displayToFilmic(Vec3 display);

}  // namespace qm
