#pragma once

namespace qm {

// Registers the component types, enumerations and static classes of src/session/
// (idempotent); registerGameTypes calls it.
void registerSessionTypes();

}  // namespace qm
