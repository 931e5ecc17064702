#pragma once

namespace qm {

// Registers the component types, enumerations and static classes of src/level/
// (idempotent); registerGameTypes calls it.
void registerLevelTypes();

}  // namespace qm
