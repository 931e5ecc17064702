#pragma once
// A gameplay scene's level catalogue and the bookkeeping of the level being
// played. When the scene is created it shows the level the menu chose (or the
// free-roam or parking content) and derives the race lap count from the rank.

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "session/MConstants.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// One level of a gameplay scene.
class Level : public Component {
  QM_COMPONENT(Level, Component)

  std::vector<Ref<SceneObject>> smartCarList;  // the AI opponents
  std::int32_t noLaps = 0;                     // configuration only
  Ref<SceneObject> LastKnownPosition;          // the truck's start; hidden once it is placed
  std::vector<Ref<SceneObject>> CamerasList;   // intro cameras
  std::vector<float> timesList;                // the AI opponents' race times (s)
  bool isTimedMission = false;
  bool isSurvivalMission = false;  // the end of the time limit wins
  float time = 0;                  // time limit, seconds
  MConstants::GOODS_TYPES goodType = MConstants::GOODS_TYPES::CEMENT_GOODS;
  bool isPickUpLevel = false;  // completing it without the pick-up loses
  std::string MissionInfo = "Mission Statement";
  MConstants::LVL_ENV lvlEnv = MConstants::LVL_ENV::SUMMER_04;

  // Shows intro camera `number` (1-based) alone.
  void ActiveCamera(std::int32_t number);
  // Hides the intro cameras and switches the AI opponents on, 1.5 s apart.
  void DeActiveCameras();
  // Switches on the driving of the next AI opponent.
  void activeCars();
  // The opponents' end minus start times, ascending.
  void setTimesList();

  void onEnable() override;

 private:
  std::int32_t index = 0;  // next opponent to switch on
};

class LevelsManager : public Component {
  QM_COMPONENT(LevelsManager, Component)

  static inline Ref<LevelsManager> instance;

  std::vector<Ref<Level>> Levels;
  std::vector<Ref<SceneObject>> Buttons;           // HUD buttons hidden during the parking intro
  std::vector<Ref<SceneObject>> FreeLevelsPoints;  // free-roam starts
  std::int32_t currentLevelsNumbersOfLaps = 2;
  std::int32_t totalVehicleReachedBeforePlayer = 0;
  std::int32_t PlayerPosition = 0;
  std::int32_t PlayerLaps = 0;
  float startTime = 0;  // game-clock seconds
  float endTime = 0;
  std::int32_t currentLevel = 0;
  std::vector<std::int32_t> ranksList;  // lap counts by rank band
  std::string greenCheckPointMaterial;
  Ref<SceneObject> Bot;                 // the route marker
  Ref<SceneObject> freeModeLevel;       // the parking content
  Ref<SceneObject> freeModeSpawnPoint;  // children: the parking starts
  Ref<AudioSource> winSoundSource;
  std::string crash;  // clip played on a counted parking hit
  std::vector<Ref<SceneObject>> Env;
  std::vector<std::string> skyMats;
  Ref<SceneObject> freeMode;  // shown in free roam and parking
  Ref<SceneObject> pickSound;
  Ref<SceneObject> throwSound;

  void SetStartTime();
  void SetEndTime();

  // Entry CurrentLevelNumber - 1 of Levels, or nullptr (with an error logged once)
  // when the scene has no such level.
  Level* CurrentLevel();
  static Level* Current() { return instance ? instance->CurrentLevel() : nullptr; }
  // The lap count for a rank from a list of lap counts by rank band; none when the
  // list has no entry for it (the count then stays as it is).
  static std::optional<std::int32_t> LapsForRank(std::int32_t rank, const std::vector<std::int32_t>& ranks);

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  bool reportedMissingLevel_ = false;
};

}  // namespace qm
