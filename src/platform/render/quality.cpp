#include "platform/render/quality.h"

#include "platform/core/engine.h"

#include <algorithm>

namespace qm {

QualityPreset qualityPreset(int level) {
  // Shadow map, draw distance, resolution, multisamples, particles, shadow taps,
  // edge smoothing, lights per object, trilinear filtering. Multisampling and
  // nine shadow taps are left out: on a software rasteriser even 2x
  // multisampling halves the frame rate, where edge smoothing costs a few
  // milliseconds, and nine taps cost 10-16 ms a frame more than four at
  // 1280 x 720.
  static const QualityPreset kPresets[] = {
      {0, 0.4f, 0.5f, 0, false, 1, false, 0, false},     // Very Low
      {1024, 0.6f, 0.75f, 0, true, 2, true, 2, false},   // Low
      {1024, 0.8f, 0.75f, 0, true, 4, true, 2, false},   // Medium
      {2048, 1, 0.75f, 0, true, 4, true, 3, true},       // High
      {2048, 1, 0.85f, 0, true, 4, true, 3, true},       // Very High
      {2048, 1, 0.85f, 0, true, 4, true, 4, true},       // Ultra
  };
  return kPresets[std::clamp(level, 0, 5)];
}

int qualityLevel(Engine& engine) { return engine.device().qualityLevel; }

void setQualityLevel(Engine& engine, int level) {
  const int highest = static_cast<int>(engine.device().qualityNames.size()) - 1;
  engine.device().qualityLevel = std::clamp(level, 0, std::max(highest, 0));
}

const std::vector<std::string>& qualityNames(Engine& engine) { return engine.device().qualityNames; }

}  // namespace qm
