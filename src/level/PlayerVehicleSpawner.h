#pragma once
// A gameplay scene's truck spawner. It places the selected truck at the level's start (a random free-roam
// start, or a random parking start) and hands it to the camera, the on-screen
// controls, the minimap and the follower; it also resets the truck to the last
// reset point and opens the pause menu, by its button or the back key (which also
// closes it again). The start sequence is ReadyToGO.

#include "platform/core/component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class FollowTarget;
class Minimap;

class PlayerVehicleSpawner : public Component {
  QM_COMPONENT(PlayerVehicleSpawner, Component)

  static inline Ref<PlayerVehicleSpawner> instance;
  std::vector<Ref<SceneObject>> selectableVehicles;  // truck templates in garage order
  std::int32_t selectedCarIndex = 0;
  Ref<FollowTarget> PlayerFollower;
  Ref<SceneObject> PauseMenu;
  Ref<SceneObject> killedCam;  // the crash view
  std::string killedMat;       // the material an obstacle blinks in
  std::int32_t countAd = 0;    // resets in free roam
  Ref<Minimap> miniMap;
  Ref<SceneObject> player;     // the truck placed last

  void Spawn();
  void ResetCar();
  void PauseGame();
  // In parking: after 0.5 s, points the direction arrow at start `r`'s first bay.
  void SetArrowTarget(std::int32_t r);

  void onCreate() override { instance = this; }
  void onStart() override;
  void onUpdate(float dt) override;
  void onFixedUpdate(float dt) override;
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace qm
