#pragma once

namespace qm {

// Registers the component types, enumerations and static classes of src/monetisation/
// (idempotent); registerGameTypes calls it.
void registerMonetisationTypes();

}  // namespace qm
