#pragma once
// The menu scene's controller. So far: the return requests that the level end
// and the pause menu set before they load the menu scene (static, so they survive
// the load), and the popups, one open at a time, that the ad manager opens. The
// screens, the back stack and the main menu's buttons come with the front end.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <vector>

namespace qm {

// The popups; the value is the index into subMenusList.
enum class SubMenuNames : std::int32_t {
  SETTING_MENU = 0,
  CAR_UNLOCK_POPUP = 1,
  CAR_UPGRADE_POPUP = 2,
  OUT_OF_CASH = 3,
  ENV_UNLOCK_POPUP = 4,
  LOADING = 5,
  CONGRATS_POPUP = 6,
  FREE_GOLD_POPUP = 7,
  LEVEL_UP = 8,
  LEVEL_UNLOCK_POPUP = 9,
  NO_VIDEO_POPUP = 10,
  VIEWING_AD = 11,
  PRIVACY_POLICY = 12,
  MORE_GAMES = 13,
};

class MainMenuManager : public Component {
  QM_COMPONENT(MainMenuManager, Component)

 public:
  static inline bool isRankUp = false;
  static inline bool isGoToGrage = false;
  static inline bool isGoToMountain = false;
  static inline bool isGoToCampaign = false;
  static inline bool isModeScreen = false;
  static inline Ref<MainMenuManager> Instance;

  SubMenuNames currentSubMenu = SubMenuNames::SETTING_MENU;  // the popup shown last
  std::vector<Ref<SceneObject>> subMenusList;                // indexed by SubMenuNames
  bool isSubMenuVisible = false;

  // Hides every popup, then shows popup `menuName` (an entry missing from the
  // list is skipped).
  virtual void showSubMenu(SubMenuNames menuName);

  void onCreate() override { Instance = Ref<MainMenuManager>(this); }
  void onDestroy() override {
    if (Instance == this) Instance.reset();
  }

  static void ResetReturnRequests() { isRankUp = isGoToGrage = isGoToMountain = isGoToCampaign = isModeScreen = false; }
  // Registers the enumeration SubMenuNames.
  static void Register();
};

}  // namespace qm
