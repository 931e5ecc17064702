#include "level/IndicatorController.h"

#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "platform/core/engine.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"

#include <cmath>
#include <cstdio>

namespace qm {

void IndicatorController::onStart() {
  if (PlayerDataController::Instance && PlayerDataController::Instance->playerData.CurrentMode == 1)
    object().setShown(false);
}

}  // namespace qm
