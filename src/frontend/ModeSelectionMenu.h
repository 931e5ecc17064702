#pragma once
// The mode screen: the four game modes, the free-roam lock that falls once either
// level mode reaches level 5, an interstitial on arrival when one is due, and the
// developer unlock (a hidden control that unlocks everything after enough calls).

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <cstdint>

namespace qm {

class LevelSelectionMenuManager;

class ModeSelectionMenu : public Component {
  QM_COMPONENT(ModeSelectionMenu, Component)

 public:
  Ref<SceneObject> endlessModeInfo;
  Ref<SceneObject> lockOverlay;
  std::int32_t clickCount = 0;  // developer unlock calls so far; not saved
  Ref<LevelSelectionMenuManager> levelSelection;

  // Calls of the developer unlock that must be exceeded (a build setting).
  static constexpr std::int32_t kUnlockThreshold = QM_DEV_UNLOCK_CLICKS;

  // Mode ids: 1 free roam, 2 campaign, 3 mountain, 4 parking.
  void SelectMode(std::int32_t id);
  void LoadLevel(std::int32_t id);
  void showEndlessLockInfo();
  void hideEndlessLockInfo();
  void showAd();
  void OnTestBuildUnlockClick();

  void onEnable() override;
};

}  // namespace qm
