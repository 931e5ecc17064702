#pragma once
// The HUD's driving figures beside the mission displays: the player's speed in
// km/h and gear, and, where the level has a checkpoint route, how many of its
// points have been passed out of the route's total. It only writes its own
// labels.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <vector>

namespace qm {

class CheckPoint;
class Level;

// The player's checkpoints of a level in route order: from the one no other point
// leads to, along nextPoint (the AI's finish points left out).
std::vector<const CheckPoint*> playerRoute(const Level& level);

class DriveReadout : public Component {
  QM_COMPONENT(DriveReadout, Component)

  Ref<Text> speedText;           // "42 km/h"
  Ref<Text> gearText;            // "D3", "R" or "N"
  Ref<Text> checkpointText;      // "2 / 5"
  Ref<SceneObject> checkpoints;  // the route panel: shown only while the level has a route

  // The route of the current level: points passed and in all (0 and 0 without one).
  std::int32_t passedPoints() const { return passed_; }
  std::int32_t totalPoints() const { return total_; }

  void onLateUpdate(float dt) override;

 private:
  void countRoute();
  std::int32_t passed_ = 0, total_ = 0;
};

}  // namespace qm
