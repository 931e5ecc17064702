/*
 * Refreshes the driving labels in onLateUpdate from the state of other objects. Speed and gear
 * come from the vehicle that the camera follows; progress comes from countRoute, which takes the
 * ordered points from playerRoute and looks for the one the CheckPointController is aiming at.
 * Both counts are worked out afresh each time, so there is no running tally to keep in step with
 * the mission code.
 */
#include "level/DriveReadout.h"

#include "level/LevelsManager.h"
#include "missions/CheckPoint.h"
#include "missions/CheckPointController.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/MConstants.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qm {

namespace {
// Neutral wins over the gear number. Forward gears count from 0, so currentGear 2 reads "D3".
std::string gearLabel(const VehicleController& v) {
  if (v.neutralGear) return "N";
  if (v.currentGear < 0) return "R";
  return "D" + std::to_string(v.currentGear + 1);
}
}  // namespace

std::vector<const CheckPoint*> playerRoute(const Level& level) {
  // The HUD asks every frame: in the running scene the engine's list of all
  // checkpoints (kept until the scene changes) is much quicker than a walk of the
  // level's objects, and holds the level's own in the same order.
  const SceneObject& root = level.object();
  std::vector<CheckPoint*> points;
  if (root.inScene()) {
    for (CheckPoint* p : level.engine().findObjectsOfType<CheckPoint>(true)) {
      // The level's root object is tested on its own, so that a checkpoint placed directly on it
      // is kept along with those below it.
      if (!p->isAIFinishPoint && (&p->object() == &root || p->object().isDescendantOf(root))) points.push_back(p);
    }
  } else {
    for (CheckPoint* p : root.getComponentsInChildren<CheckPoint>(true)) {
      if (!p->isAIFinishPoint) points.push_back(p);
    }
  }
  std::vector<const CheckPoint*> route;
  if (points.empty()) return route;
  const auto ledTo = [&](const CheckPoint* p) {
    return std::any_of(points.begin(), points.end(),
                       [&](const CheckPoint* q) { return q != p && q->nextPoint.get() == &p->object(); });
  };
  // The start is the first point that no other point leads to; a link from a point to itself does
  // not count. A closed loop has no start and gives an empty route, which hides the panel.
  auto first = std::find_if(points.begin(), points.end(), [&](const CheckPoint* p) { return !ledTo(p); });
  if (first == points.end()) return route;
  // The size limit ends the walk when links run in a circle: A to B to C and back to B stops after
  // three entries.
  for (const CheckPoint* p = *first; p && route.size() < points.size();) {
    route.push_back(p);
    p = p->nextPoint ? p->nextPoint->getComponent<CheckPoint>() : nullptr;
  }
  return route;
}

void DriveReadout::countRoute() {
  passed_ = total_ = 0;
  Level* level = LevelsManager::Current();
  if (!level) return;
  const std::vector<const CheckPoint*> route = playerRoute(*level);
  if (route.empty()) return;
  total_ = static_cast<std::int32_t>(route.size());
  // The point to reach next carries the target the controller points at.
  const SceneObject* target = CheckPointController::instance ? CheckPointController::instance->targetCheckPoint.get() : nullptr;
  for (std::size_t i = 0; i < route.size(); ++i) {
    // The index equals the number of points before the target, so a target on route[2] of five
    // reads "2 / 5". Without a match the count stays 0.
    if (target && route[i]->target.get() == target) passed_ = static_cast<std::int32_t>(i);
  }
  // An index reaches total_ - 1 at most, so only a won ending can show the full count.
  if (MConstants::isGameOver && MConstants::isPlayerWin) passed_ = total_;
}

void DriveReadout::onLateUpdate(float) {
  VehicleCamera* camera = engine().system<VehicleKit>().camera();
  const VehicleController* v = camera && camera->target ? camera->target.get() : nullptr;
  if (v) {
    if (speedText) speedText->text = std::to_string(static_cast<int>(std::lround(std::abs(v->speed())))) + " km/h";
    if (gearText) gearText->text = gearLabel(*v);
  }
  countRoute();
  if (checkpoints) checkpoints->setShown(total_ > 0);
  if (checkpointText && total_ > 0) checkpointText->text = std::to_string(passed_) + " / " + std::to_string(total_);
}

void DriveReadout::reflect(TypeBuilder<DriveReadout>& t) {
  t.field("speedText", &DriveReadout::speedText)
      .field("gearText", &DriveReadout::gearText)
      .field("checkpointText", &DriveReadout::checkpointText)
      .field("checkpoints", &DriveReadout::checkpoints)
      .op("passedPoints", &DriveReadout::passedPoints)
      .op("totalPoints", &DriveReadout::totalPoints);
}

}  // namespace qm
