#pragma once
// The in-game HUD and the one place a level ends: every mission, hazard and timer
// path calls GameOver (the level is over; isPlayerWin says how) or GameComplete
// (the mission was accomplished). It also runs the parking fuel gauge and the
// parking fill ring, and the race banners.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <vector>

namespace qm {

class HudMenuManager : public Component {
  QM_COMPONENT(HudMenuManager, Component)

  static inline Ref<HudMenuManager> instance;
  // Camera orbit sensitivity chosen in the settings; the vehicle camera multiplies
  // its horizontal drag by it.
  static inline float sensitivity = 1;
  // The console's static class "HudMenuManager" (sensitivity).
  static void Register();

  Ref<SceneObject> gameOverMenu;  // the level-end screen; showing it runs the level end
  Ref<SceneObject> wrongWay;
  Ref<SceneObject> LapCompleteGo;
  std::vector<Ref<Text>> lapText;
  std::vector<Ref<Text>> posText;
  Ref<SceneObject> parkingProgress;
  Ref<SceneObject> pickProgress;
  Ref<SceneObject> loading;
  Ref<SceneObject> blackImage;
  Ref<SceneObject> fireWorks;
  Ref<Image> fillImage;  // the parking fill ring
  bool Fill = false;     // the ring is filling
  Ref<Text> damageCountText;
  Ref<Image> DemageCount;  // the damage icon (not the session counter of the same name)
  Ref<Image> FuelImage;    // fill = fuel left
  Ref<Image> Fuelbg;
  Ref<Image> CarCount;
  Ref<Text> carCountText;

  void GameOver();
  void GameComplete();
  void WrongWay();
  void RightWay();
  void LapComplete();
  void LapCompleteRemove();
  void updatePos(std::int32_t position);

  void onCreate() override;
  void onUpdate(float dt) override;
  void onDestroy() override;

  // Ends the level as lost (isPlayerWin false) through the scene's HUD, if it has one.
  static void LoseLevel();

 private:
  void FreezVehicle();
  void disableLevelAudio();
};

}  // namespace qm
