/*
 * Fills the global registry with the level types. Components are added by template argument, while
 * classes with static members get an entry of their own, either directly here or through their
 * Register() function.
 */
#include "level/level_types.h"

#include "level/DepotDemo.h"
#include "level/DirectionalArrow.h"
#include "level/DriveReadout.h"
#include "level/GameOverMenuManager.h"
#include "level/HudMenuManager.h"
#include "level/IndicatorController.h"
#include "level/LevelRuns.h"
#include "level/LevelsManager.h"
#include "level/MinimapMarks.h"
#include "level/MissionStatementController.h"
#include "level/PauseMenuManager.h"
#include "level/PlayerVehicleSpawner.h"
#include "level/ReadyToGO.h"
#include "level/Timer.h"
#include "platform/core/registry.h"

namespace qm {

void registerLevelTypes() {
  Registry& r = Registry::global();
  r.add<DepotDemo>();
  r.add<Level>();
  r.add<LevelsManager>();
  r.add<ReadyToGO>();
  r.add<MissionStatementController>();
  r.add<PlayerVehicleSpawner>();
  r.add<HudMenuManager>();
  r.add<DriveReadout>();
  r.add<MinimapMarks>();
  r.add<Timer>();
  r.add<DirectionalArrow>();
  r.add<IndicatorController>();
  r.add<GameOverMenuManager>();
  r.add<PauseMenuManager>();
  // GameOverMenuManager is registered a second time, as a static class, beside its component
  // entry; ReadyToGO gets both in the same way.
  r.addStatic("GameOverMenuManager").op("FloatToTime", &GameOverMenuManager::FloatToTime);
  HudMenuManager::Register();
  LevelRuns::Register();
  ReadyToGO::Register();
}

}  // namespace qm
