/*
 * Hides its own object once, at start, when a profile exists and its CurrentMode is 1; otherwise
 * changes nothing.
 */
#include "level/IndicatorController.h"

#include "platform/core/scene_object.h"
#include "session/PlayerDataController.h"

namespace qm {

void IndicatorController::reflect(TypeBuilder<IndicatorController>&) {}

void IndicatorController::onStart() {
  if (PlayerDataController::Instance && PlayerDataController::Instance->playerData.CurrentMode == 1)
    object().setShown(false);
}

}  // namespace qm
