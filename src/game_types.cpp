/*
 * Runs the six folder registrations one after another, session first and monetisation last; a new
 * game folder adds its include and call here.
 */
#include "game_types.h"

#include "frontend/frontend_types.h"
#include "level/level_types.h"
#include "missions/missions_types.h"
#include "monetisation/monetisation_types.h"
#include "session/session_types.h"
#include "settings/settings_types.h"

namespace qm {

void registerGameTypes() {
  registerSessionTypes();
  registerLevelTypes();
  registerMissionsTypes();
  registerFrontendTypes();
  registerSettingsTypes();
  registerMonetisationTypes();
}

}  // namespace qm
