#pragma once

namespace qm {

// Registers the component types, enumerations and static classes of src/missions/
// (idempotent); registerGameTypes calls it.
void registerMissionsTypes();

}  // namespace qm
