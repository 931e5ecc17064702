#pragma once

namespace qm {

// Registers the component types, enumerations and static classes of src/frontend/
// (idempotent); registerGameTypes calls it.
void registerFrontendTypes();

}  // namespace qm
