#pragma once

namespace qm {

// Registers every component type of the engine layer (idempotent).
void registerPlatformTypes();

}  // namespace qm
