#pragma once
// Numbers in the designer's reports (the validator's problems, the proof's failures).

#include <string>

namespace qm {

// `v` with `digits` decimals: fixed(12.345) is "12.3", fixed(60, 0) is "60".
std::string fixed(double v, int digits = 1);

}  // namespace qm
