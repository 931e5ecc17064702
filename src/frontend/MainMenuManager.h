#pragma once
// The menu scene's controller. For now: the return requests that the level end
// and the pause menu set before they load the menu scene, which the main menu
// reads when it becomes active. They are static, so they survive the scene load.

namespace qm {

class MainMenuManager {
 public:
  static inline bool isRankUp = false;
  static inline bool isGoToGrage = false;
  static inline bool isGoToMountain = false;
  static inline bool isGoToCampaign = false;
  static inline bool isModeScreen = false;

  static void ResetReturnRequests() { isRankUp = isGoToGrage = isGoToMountain = isGoToCampaign = isModeScreen = false; }
};

}  // namespace qm
