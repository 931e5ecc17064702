#include "session/game_types.h"

#include "session/MConstants.h"

namespace qm {

void registerGameTypes() { MConstants::Register(); }

}  // namespace qm
