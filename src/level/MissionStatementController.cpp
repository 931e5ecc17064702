/*
 * Fills the mission panel's labels once at start. Free roam draws one of two fixed texts; the
 * other modes show the current level's MissionInfo, with the best time on a second line if one is
 * kept.
 */
#include "level/MissionStatementController.h"

#include "level/LevelRuns.h"
#include "level/LevelsManager.h"
#include "level/Timer.h"

namespace qm {

using Mode = MConstants::GAME_MODES;

void MissionStatementController::reflect(TypeBuilder<MissionStatementController>& t) {
  t.field("missionText", &MissionStatementController::missionText)
      .op("SetMissionText", &MissionStatementController::SetMissionText);
}

void MissionStatementController::SetMissionText() {
  Level* level = LevelsManager::Current();
  // Without a level the labels keep the text they already have.
  if (!level) return;
  std::string text = level->MissionInfo;
  // The player's best time of the level, when one is kept (a normal game).
  if (LevelRuns::keeping()) {
    // This reads a replay file, so SetMissionText suits a single call, not one per frame.
    if (const auto best = LevelRuns::bestTime(engine(), MConstants::CurrentGameMode, MConstants::CurrentLevelNumber))
      text += "\nBest time " + Timer::Format(static_cast<float>(*best));
  }
  for (auto& label : missionText) {
    if (label) label->text = text;
  }
}

void MissionStatementController::onStart() {
  if (MConstants::CurrentGameMode != Mode::FREE) {
    SetMissionText();
    return;
  }
  // Rolls from 0 to 49 take the first text and the rest the second, about half each.
  const char* text = engine().random().range(0, 100) < 50
                         ? "Collect garbage from multiple places and then go to the junkyard."
                         : "Pick up the trash bin from different places until the truck is full then go to the junkyard "
                           "for recycling.";
  for (auto& label : missionText) {
    if (label) label->text = text;
  }
}

}  // namespace qm
