/*
 * Lists the scene's look for reflection and finds the settings in force.
 */
#include "platform/render/render_settings.h"

#include "platform/core/engine.h"

namespace qm {

void RenderSettings::reflect(TypeBuilder<RenderSettings>& t) {
  t.field("ambientColor", &RenderSettings::ambientColor)
      .field("ambientGroundColor", &RenderSettings::ambientGroundColor)
      .field("skyTopColor", &RenderSettings::skyTopColor)
      .field("skyHorizonColor", &RenderSettings::skyHorizonColor)
      .field("fogColor", &RenderSettings::fogColor)
      .field("fogStart", &RenderSettings::fogStart)
      .field("fogEnd", &RenderSettings::fogEnd)
      .field("cloudCover", &RenderSettings::cloudCover);
}

// Inactive settings are passed over, so with several in a scene the first active one in the
// engine's search order wins. Callers must handle nullptr, which means none is active.
RenderSettings* activeRenderSettings(const Engine& engine) {
  for (RenderSettings* s : engine.findObjectsOfType<RenderSettings>()) {
    if (s->isActive()) return s;
  }
  return nullptr;
}

}  // namespace qm
