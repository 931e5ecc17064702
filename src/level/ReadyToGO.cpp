/*
 * Runs the hand-over from the mission panel to driving. onStart() shows the panel outside parking
 * and switches the controls off; StartGame() marks the game started, hides the panel and enters
 * Counter(), which either plays one intro shot and schedules itself again through NextShot(), or
 * gives the controls back. The static count carries the position between those calls.
 */
#include "level/ReadyToGO.h"

#include "level/LevelRuns.h"
#include "level/LevelsManager.h"
#include "platform/core/registry.h"
#include "platform/vehicle/driving_controls.h"

namespace qm {

using Mode = MConstants::GAME_MODES;

void ReadyToGO::Register() {
  Registry::global().addStatic("ReadyToGO").field("count", &count).reset([] { count = 5; });
}

void ReadyToGO::reflect(TypeBuilder<ReadyToGO>& t) {
  t.field("TextArray", &ReadyToGO::TextArray)
      .field("blackImage", &ReadyToGO::blackImage)
      .field("rcMobileButton", &ReadyToGO::rcMobileButton)
      .field("MissionInfo", &ReadyToGO::MissionInfo)
      .op("StartGame", &ReadyToGO::StartGame)
      .op("readyToGo", &ReadyToGO::readyToGo)
      .op("Counter", &ReadyToGO::Counter);
}

void ReadyToGO::onStart() {
  // At 5 the count is already past the shots, so the first Counter() call hands over the controls
  // at once.
  count = 5;
  MConstants::isGameStarted = false;
  if (MissionInfo && MConstants::CurrentGameMode != Mode::TRUCK_PARKING) MissionInfo->setShown(true);
  if (rcMobileButton) {
    // Parking is driven forwards and backwards: the controls add the gear button.
    rcMobileButton->parkingMode = MConstants::CurrentGameMode == Mode::TRUCK_PARKING;
    rcMobileButton->disableControls();
    rcMobileButton->setEnabled(false);
  }
}

void ReadyToGO::StartGame() {
  MConstants::isGameStarted = true;
  LevelRuns::levelStarted(engine());
  if (MissionInfo) MissionInfo->setShown(false);
  readyToGo();
}

void ReadyToGO::readyToGo() {
  // Repeats StartGame()'s flag because this operation can also be called by itself; in parking it
  // then leaves the flag as it was.
  if (MConstants::CurrentGameMode != Mode::TRUCK_PARKING) MConstants::isGameStarted = true;
  if (blackImage) blackImage->setShown(true);
  Counter();
}

// Starting from 0, four shots use captions 0 to 3 with cameras 1 to 4, two seconds each, and the
// fifth call takes the hand-over branch.
void ReadyToGO::Counter() {
  auto hideCaptions = [this] {
    for (auto& caption : TextArray) {
      if (caption) caption->setShown(false);
    }
  };
  if (count >= 4) {
    hideCaptions();
    if (rcMobileButton) {
      rcMobileButton->setEnabled(true);
      rcMobileButton->enableControls();
    }
    if (blackImage) blackImage->setShown(false);
    return;
  }
  // An intro shot: restart the fade, show its caption and camera.
  if (blackImage) {
    blackImage->setShown(false);
    blackImage->setShown(true);
  }
  hideCaptions();
  if (count >= 0 && count < static_cast<std::int32_t>(TextArray.size()) && TextArray[static_cast<std::size_t>(count)])
    TextArray[static_cast<std::size_t>(count)]->setShown(true);
  ++count;
  if (Level* level = LevelsManager::Current()) level->ActiveCamera(count);
  startRoutine(NextShot());
}

Routine ReadyToGO::NextShot() {
  co_await waitRealSeconds(2.0);  // real time: the clock's time scale does not stretch the intro
  Counter();
}

}  // namespace qm
