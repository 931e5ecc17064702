#pragma once
// The graphics quality level: an index into the device's list of level names.

#include <string>
#include <vector>

namespace qm {

class Engine;

int qualityLevel(Engine& engine);
// Clamped to the named levels (0 when there are none).
void setQualityLevel(Engine& engine, int level);
const std::vector<std::string>& qualityNames(Engine& engine);

}  // namespace qm
