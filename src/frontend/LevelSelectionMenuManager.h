#pragma once
// The level grid of the campaign and mountain modes (one screen serves both): the
// level buttons, the level start that leads to the garage, and the unlock of the
// next level by a rewarded video.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <vector>

namespace qm {

class LevelUIController;
class MainMenuManager;
struct PlayerDataSerializeable;

class LevelSelectionMenuManager : public Component {
  QM_COMPONENT(LevelSelectionMenuManager, Component)

 public:
  PlayerDataSerializeable* playerData = nullptr;  // taken each time the screen opens
  Ref<MainMenuManager> menuManger;
  static inline Ref<LevelSelectionMenuManager> Instance;
  std::vector<Ref<LevelUIController>> levelsList;

  // A level button was tapped.
  void onLevelClick(LevelUIController& LUIControllr);
  // The level start: the level-start event, the city environment, the garage next frame.
  void SelectEnviornMent();
  void LoadLevel();
  void UnlockLevelButtonClik();
  void UnlockLevel();
  void showAd();

  void onCreate() override;
  void onEnable() override;
  void onDestroy() override;
};

}  // namespace qm
