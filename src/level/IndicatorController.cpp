#include "level/IndicatorController.h"

#include "session/PlayerDataController.h"

namespace qm {

void IndicatorController::onStart() {
  if (PlayerDataController::Instance && PlayerDataController::Instance->playerData.CurrentMode == 1)
    object().setShown(false);
}

}  // namespace qm
