#pragma once

#include "platform/core/component.h"

#include <cstdint>
#include <vector>

namespace qm {

class DrivingControls;

// A gameplay scene's start sequence: keeps the controls off while the mission
// panel is up, and hands them over when the player starts the mission.
class ReadyToGO : public Component {
  QM_COMPONENT(ReadyToGO, Component)

  static inline std::int32_t count = 5;  // the intro shot counter
  // The console's static class "ReadyToGO" (count).
  static void Register();
  std::vector<Ref<SceneObject>> TextArray;  // a caption per intro shot
  Ref<SceneObject> blackImage;              // the fade
  Ref<DrivingControls> rcMobileButton;
  Ref<SceneObject> MissionInfo;             // the mission panel

  void StartGame();
  void readyToGo();
  void Counter();

  void onStart() override;

 private:
  Routine NextShot();
};

}  // namespace qm
