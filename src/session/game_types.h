#pragma once

namespace qm {

// Registers every component type, enumeration and static class of the game
// (idempotent). The engine layer's types come from registerPlatformTypes.
void registerGameTypes();

}  // namespace qm
