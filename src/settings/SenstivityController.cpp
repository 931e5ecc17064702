/*
 * Carries the sensitivity between the profile in PlayerDataController, the slider and
 * HudMenuManager::sensitivity; without a PlayerDataController the component's own Value serves.
 */
#include "settings/SenstivityController.h"

#include "level/GameOverMenuManager.h"
#include "level/HudMenuManager.h"
#include "level/PauseMenuManager.h"
#include "session/PlayerDataController.h"

#include <algorithm>

namespace qm {

void SenstivityController::reflect(TypeBuilder<SenstivityController>& t) {
  t.field("Value", &SenstivityController::Value)
      .field("slr", &SenstivityController::slr)
      .field("pauseMenuManager", &SenstivityController::pauseMenuManager)
      .op("OnValueChanged", &SenstivityController::OnValueChanged)
      .op("HideFireTutorial", &SenstivityController::HideFireTutorial);
}

void SenstivityController::onEnable() {
  // A profile value of 0.1 opens as 0.3, and one of 0.8 stays 0.8.
  if (PlayerDataController::Instance)
    Value = std::max(PlayerDataController::Instance->playerData.SensivityValue, kFloor);
  if (slr) slr->setValue(Value);
  HudMenuManager::sensitivity = Value;
}

// Takes the value as it comes, without kFloor, and changes the profile in memory without saving
// the file.
void SenstivityController::OnValueChanged(float value) {
  Value = value;
  if (PlayerDataController::Instance) PlayerDataController::Instance->playerData.SensivityValue = value;
  HudMenuManager::sensitivity = value;
}

void SenstivityController::HideFireTutorial() {
  if (pauseMenuManager) pauseMenuManager->Resume();
}

}  // namespace qm
