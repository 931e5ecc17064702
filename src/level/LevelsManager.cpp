/*
 * Shows the content for the current game mode as the scene is created, and later starts the AI
 * opponents one after another. LevelsManager turns CurrentLevelNumber, which counts from 1, into
 * an entry of Levels, and other code reaches it through the static instance that onCreate sets.
 * Within a Level, DeActiveCameras ends the intro and queues one timed activeCars call per list
 * entry; those calls share the index of the next opponent. The race lap count is taken from the
 * profile's rank, if there is a profile and the list has an entry for it.
 */
#include "level/LevelsManager.h"

#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/ai_opponent.h"
#include "session/PlayerDataController.h"

#include <algorithm>

namespace qm {

void Level::reflect(TypeBuilder<Level>& t) {
  t.field("smartCarList", &Level::smartCarList)
      .field("noLaps", &Level::noLaps)
      .field("LastKnownPosition", &Level::LastKnownPosition)
      .field("CamerasList", &Level::CamerasList)
      .field("timesList", &Level::timesList)
      .field("isTimedMission", &Level::isTimedMission)
      .field("isSurvivalMission", &Level::isSurvivalMission)
      .field("time", &Level::time)
      .field("goodType", &Level::goodType)
      .field("isPickUpLevel", &Level::isPickUpLevel)
      .field("MissionInfo", &Level::MissionInfo)
      .field("lvlEnv", &Level::lvlEnv)
      .op("ActiveCamera", &Level::ActiveCamera)
      .op("DeActiveCameras", &Level::DeActiveCameras)
      .op("activeCars", &Level::activeCars)
      .op("setTimesList", &Level::setTimesList);
}

void Level::onEnable() {
  // Profiles keep CurrentMode at 1, so a level entered through the menu races alone.
  if (PlayerDataController::Instance && PlayerDataController::Instance->playerData.CurrentMode == 1) {
    for (auto& car : smartCarList) {
      if (car) car->setShown(false);
    }
  }
}

void Level::ActiveCamera(std::int32_t number) {
  for (auto& cam : CamerasList) {
    if (cam) cam->setShown(false);
  }
  // Widened to 64 bits before the subtraction, so even the lowest number can't overflow. Number 1
  // is entry 0; zero or a number past the end leaves all the cameras hidden.
  const std::int64_t i = std::int64_t{number} - 1;
  if (i >= 0 && i < static_cast<std::int64_t>(CamerasList.size()) && CamerasList[static_cast<std::size_t>(i)])
    CamerasList[static_cast<std::size_t>(i)]->setShown(true);
}

void Level::DeActiveCameras() {
  for (auto& cam : CamerasList) {
    if (cam) cam->setShown(false);
  }
  // Three entries give calls after 0, 1.5 and 3 seconds. The method is called by name, so renaming
  // activeCars means changing this string too.
  for (std::size_t j = 0; j < smartCarList.size(); ++j) invoke("activeCars", 1.5 * static_cast<double>(j));
}

void Level::activeCars() {
  if (index < 0 || index >= static_cast<std::int32_t>(smartCarList.size())) return;
  const Ref<SceneObject>& car = smartCarList[static_cast<std::size_t>(index)];
  // Moves on before the null test, so an empty entry uses up its own turn and doesn't block the
  // cars after it. The index isn't set back, so further calls go on from here and do nothing once
  // the list is used up.
  ++index;
  if (!car) return;
  AIDriver* driver = nullptr;
  // The opponent's own driver comes first; the search through the children is for cars without
  // one.
  if (auto* opponent = car->getComponent<AIOpponent>()) driver = opponent->driver();
  if (!driver) driver = car->getComponentInChildren<AIDriver>(true);
  if (driver) driver->startDriving();
}

void Level::setTimesList() {
  std::vector<float> times;
  for (const auto& car : smartCarList) {
    if (!car) continue;
    // Cars without an AIOpponent add no time, so the list can be shorter than smartCarList. After
    // the sort a position in it is a finishing order, not a car's index.
    if (auto* opponent = car->getComponent<AIOpponent>()) times.push_back(opponent->raceTime());
  }
  std::sort(times.begin(), times.end());
  timesList = std::move(times);
}

void LevelsManager::reflect(TypeBuilder<LevelsManager>& t) {
  t.field("Levels", &LevelsManager::Levels)
      .field("Buttons", &LevelsManager::Buttons)
      .field("FreeLevelsPoints", &LevelsManager::FreeLevelsPoints)
      .field("currentLevelsNumbersOfLaps", &LevelsManager::currentLevelsNumbersOfLaps)
      .field("totalVehicleReachedBeforePlayer", &LevelsManager::totalVehicleReachedBeforePlayer)
      .field("PlayerPosition", &LevelsManager::PlayerPosition)
      .field("PlayerLaps", &LevelsManager::PlayerLaps)
      .field("startTime", &LevelsManager::startTime)
      .field("endTime", &LevelsManager::endTime)
      .field("currentLevel", &LevelsManager::currentLevel)
      .field("ranksList", &LevelsManager::ranksList)
      .field("greenCheckPointMaterial", &LevelsManager::greenCheckPointMaterial)
      .field("Bot", &LevelsManager::Bot)
      .field("freeModeLevel", &LevelsManager::freeModeLevel)
      .field("freeModeSpawnPoint", &LevelsManager::freeModeSpawnPoint)
      .field("winSoundSource", &LevelsManager::winSoundSource)
      .field("crash", &LevelsManager::crash)
      .field("Env", &LevelsManager::Env)
      .field("skyMats", &LevelsManager::skyMats)
      .field("freeMode", &LevelsManager::freeMode)
      .field("pickSound", &LevelsManager::pickSound)
      .field("throwSound", &LevelsManager::throwSound)
      .op("SetStartTime", &LevelsManager::SetStartTime)
      .op("SetEndTime", &LevelsManager::SetEndTime);
}

std::optional<std::int32_t> LevelsManager::LapsForRank(std::int32_t rank, const std::vector<std::int32_t>& ranks) {
  // A list this short gives no answer even for the first band.
  if (ranks.size() < 3) return std::nullopt;
  std::size_t entry = 0;
  if (rank <= 2) {
    entry = 0;
  } else if (rank <= 5) {
    entry = 1;
  } else if (rank <= 8) {
    entry = 3;  // entry 2 is never used
  } else {
    entry = 4;
  }
  // With the list 1, 2, 3, 4, 5, rank 2 gives 1 lap, rank 5 gives 2, rank 8 gives 4 and rank 9
  // gives 5. With only three entries, ranks above 5 have none.
  if (entry >= ranks.size()) return std::nullopt;
  return ranks[entry];
}

Level* LevelsManager::CurrentLevel() {
  const std::int64_t i = std::int64_t{MConstants::CurrentLevelNumber} - 1;
  if (i >= 0 && i < static_cast<std::int64_t>(Levels.size())) {
    if (Level* l = Levels[static_cast<std::size_t>(i)].get()) return l;
  }
  // Callers such as MinimapMarks ask in every frame, so without this flag one missing level would
  // flood the log.
  if (!reportedMissingLevel_) {
    reportedMissingLevel_ = true;
    engine().log().error(describeComponent(*this) + ": the scene has no level " +
                         std::to_string(MConstants::CurrentLevelNumber) + " (it has " +
                         std::to_string(Levels.size()) + ")");
  }
  return nullptr;
}

void LevelsManager::onCreate() {
  // Set before any level is shown, so code that runs as the level comes up can already use
  // Current().
  instance = this;
  using M = MConstants::GAME_MODES;
  const M mode = MConstants::CurrentGameMode;
  // Only these two modes use a numbered level; the others, parking included, show the free mode
  // content.
  if (mode == M::LEVEL || mode == M::MOUNTAIN_LEVELS) {
    if (Level* level = CurrentLevel()) level->object().setShown(true);
  } else if (freeMode) {
    freeMode->setShown(true);
  }
  if (PlayerDataController::Instance) {
    if (auto laps = LapsForRank(PlayerDataController::Instance->playerData.Rank, ranksList))
      currentLevelsNumbersOfLaps = *laps;
  }
}

void LevelsManager::onStart() {
  if (MConstants::CurrentGameMode != MConstants::GAME_MODES::TRUCK_PARKING) return;
  if (freeModeLevel) freeModeLevel->setShown(true);
  for (auto& b : Buttons) {
    if (!b) continue;
    // Only the picture is switched off; the button's object stays shown.
    if (auto* image = b->getComponent<Image>()) image->setEnabled(false);
  }
}

void LevelsManager::onDestroy() {
  // If another manager has already taken over the instance, destroying this one must not clear it.
  if (instance == this) instance = nullptr;
}

void LevelsManager::SetStartTime() { startTime = static_cast<float>(engine().time()); }

void LevelsManager::SetEndTime() { endTime = static_cast<float>(engine().time()); }

}  // namespace qm
