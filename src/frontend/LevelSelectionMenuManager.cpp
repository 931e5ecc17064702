#include "frontend/LevelSelectionMenuManager.h"

#include "session/MConstants.h"
#include "session/PlayerDataController.h"

namespace qm {

void LevelSelectionMenuManager::reflect(TypeBuilder<LevelSelectionMenuManager>& t) {
  t.op("UnlockLevel", &LevelSelectionMenuManager::UnlockLevel);
}

void LevelSelectionMenuManager::UnlockLevel() {
  PlayerDataController* owner = PlayerDataController::Instance.get();
  if (!owner) return;
  PlayerDataSerializeable& p = owner->playerData;
  if (MConstants::CurrentGameMode == MConstants::GAME_MODES::LEVEL) {
    ++p.LastUnlockedLevel;
    ++p.currentSelectLevel;
    owner->Save();
    MConstants::CurrentLevelNumber = p.currentSelectLevel;
  } else {
    ++p.LastUnlockedMountainLevel;
    ++p.currentSelectMountainLevel;
    owner->Save();
    MConstants::CurrentLevelNumber = p.currentSelectMountainLevel;
  }
}

}  // namespace qm
