#include "platform/render/quality.h"

#include "platform/core/engine.h"

#include <algorithm>

namespace qm {

int qualityLevel(Engine& engine) { return engine.device().qualityLevel; }

void setQualityLevel(Engine& engine, int level) {
  const int highest = static_cast<int>(engine.device().qualityNames.size()) - 1;
  engine.device().qualityLevel = std::clamp(level, 0, std::max(highest, 0));
}

const std::vector<std::string>& qualityNames(Engine& engine) { return engine.device().qualityNames; }

}  // namespace qm
