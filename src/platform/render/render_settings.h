#pragma once
// The scene's look: ambient light from the sky above and the ground below, the
// sky's gradient and clouds, and distance fog. One per scene, on any object; a
// scene without one draws with these defaults.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

namespace qm {

class Engine;

class RenderSettings : public Component {
  QM_COMPONENT(RenderSettings, Component)

  Vec3 ambientColor{0.35f, 0.38f, 0.42f};        // ambient light on surfaces facing up
  Vec3 ambientGroundColor{0.26f, 0.24f, 0.21f};  // on surfaces facing down
  Vec3 skyTopColor{0.32f, 0.52f, 0.82f};
  Vec3 skyHorizonColor{0.78f, 0.85f, 0.92f};
  Vec3 fogColor{0.75f, 0.8f, 0.86f};
  float fogStart = 150;  // m
  float fogEnd = 900;    // m; at or below fogStart there is no fog
  float cloudCover = 0.45f;  // share of the sky under clouds, 0..1

  bool hasFog() const { return fogEnd > fogStart; }
};

// The first active RenderSettings of the scene, or nullptr.
RenderSettings* activeRenderSettings(const Engine& engine);

}  // namespace qm
