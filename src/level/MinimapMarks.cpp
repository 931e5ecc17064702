/*
 * Rebuilds the minimap's goal and route from nothing in each late update, so a mark can't outlive
 * the target it stood for. Parking takes its one target from DirectionalArrow; the other modes
 * take it from CheckPointController and add the points that follow on the level's route.
 */
#include "level/MinimapMarks.h"

#include "level/DirectionalArrow.h"
#include "level/DriveReadout.h"
#include "level/LevelsManager.h"
#include "missions/CheckPoint.h"
#include "missions/CheckPointController.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/vehicle/minimap.h"
#include "session/MConstants.h"

#include <vector>

namespace qm {

void MinimapMarks::reflect(TypeBuilder<MinimapMarks>& t) { t.field("miniMap", &MinimapMarks::miniMap); }

void MinimapMarks::onLateUpdate(float) {
  Minimap* map = miniMap ? miniMap.get() : engine().findObjectOfType<Minimap>(true);
  if (!map) return;
  // Cleared before the game-over test, so a finished level leaves the map without marks.
  map->goal = nullptr;
  map->route.clear();
  if (MConstants::isGameOver) return;
  if (MConstants::CurrentGameMode == MConstants::GAME_MODES::TRUCK_PARKING) {
    if (DirectionalArrow* arrow = DirectionalArrow::instance.get(); arrow && arrow->target) {
      map->goal = arrow->target;
      map->route.push_back(arrow->target->position());
    }
    return;
  }
  const CheckPointController* keeper = CheckPointController::instance.get();
  if (!keeper || !keeper->targetCheckPoint) return;
  map->goal = keeper->targetCheckPoint;
  map->route.push_back(keeper->targetCheckPoint->position());
  // The route's points after the target, while the level has a route through it.
  Level* level = LevelsManager::Current();
  if (!level) return;
  const std::vector<const CheckPoint*> route = playerRoute(*level);
  // Starts past the end: if the target isn't on the route, the second loop adds nothing. If it is
  // there more than once, the last place counts.
  std::size_t at = route.size();
  for (std::size_t i = 0; i < route.size(); ++i) {
    if (route[i]->target.get() == keeper->targetCheckPoint.get()) at = i;
  }
  // With the target at index 2, points 3 to 8 are added, or fewer if the route ends sooner.
  for (std::size_t i = at + 1; i < route.size() && i <= at + kPointsAhead; ++i) {
    const SceneObject* spot = route[i]->target ? route[i]->target.get() : &route[i]->object();
    map->route.push_back(spot->position());
  }
}

}  // namespace qm
