#pragma once
// A checkpoint route: each point hands the target and the route marker on to the
// next point and enables its trigger volume; the last point is a finish point,
// where the truck is frozen and hidden while the selected truck's unloader (or
// loader) cut-scene plays, and the level completes 9 s later. In free roam the
// finish points are the junkyard drop-offs: control comes back after 10 s and a
// fresh set of bin stops goes out.

#include "missions/GoodsBehaviourController.h"
#include "platform/core/component.h"

namespace qm {

// Truck control helpers shared by the finish points and the pick-up stops.
namespace truck_hold {
// Takes the truck out of the player's hands: control off, body kinematic with
// position X, position Z and rotation X frozen.
void freeze(SceneObject& truck);
// Hands the truck back: control on, body dynamic with no constraints.
void release(SceneObject& truck);
}  // namespace truck_hold

class CheckPoint : public Component {
  QM_COMPONENT(CheckPoint, Component)

  Ref<SceneObject> nextPoint;       // must carry a CheckPoint; none on the last point
  Ref<SceneObject> InnerNextPoint;  // not read
  bool isFinishPoint = false;
  bool isStartPoint = false;
  bool isAIFinishPoint = false;     // ignores the player completely
  bool isPickPoint = false;         // only the marker goes when reached
  Ref<SceneObject> target;          // the spot that stands for this point
  bool isResetPoint = false;        // not read
  Ref<SceneObject> AIVehicle;       // not used
  Ref<SceneObject> meshPick;        // the point's visible marker
  Ref<GoodsBehaviourController> instance;  // cut-scenes played at a finish point
  bool load = false;                // finish: loader (true) or unloader cut-scene
  Ref<SceneObject> player;          // the truck's root, found at the finish

  void GameComplete();
  void BackOnTrack();

  void onStart() override;
  void onTriggerEnter(Collider& other) override;

 private:
  void reachFinish();
  void reachPoint();
};

}  // namespace qm
