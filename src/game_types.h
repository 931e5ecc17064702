#pragma once

namespace qm {

// Registers every component type, enumeration and static class of the game
// (idempotent): each game folder's own registration, in one place. The engine
// layer's types come from registerPlatformTypes.
void registerGameTypes();

}  // namespace qm
