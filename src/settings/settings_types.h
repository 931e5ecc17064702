#pragma once

namespace qm {

// Registers the component types, enumerations and static classes of src/settings/
// (idempotent); registerGameTypes calls it.
void registerSettingsTypes();

}  // namespace qm
