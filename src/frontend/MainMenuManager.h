#pragma once
// The menu scene's controller. It shows one of the four screens at a time and at
// most one popup over them, keeps the back stack of the screens visited, answers
// the device back key, shows the player's gold, cash and rank, applies the saved
// sound and steering settings and starts a gameplay scene. On its first entry it
// makes the long-lived owners (profile, promotion list, ad manager, analytics
// sender) from their templates.
//
// The return requests are static: the level end and the pause menu set them before
// they load the menu scene, and the main menu acts on them when it becomes active.

#include "frontend/MenuNames.h"
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

struct PlayerDataSerializeable;
struct PromoDataSerializeableScript;

class MainMenuManager : public Component {
  QM_COMPONENT(MainMenuManager, Component)

 public:
  Ref<Text> PlayerGoldText, PlayerCashText, PlayerRankText;
  MenuNames currentMenuName = MenuNames::MAIN_MENU;
  MenuNames previousMenuName = MenuNames::MAIN_MENU;  // nothing reads it
  SubMenuNames currentSubMenu = SubMenuNames::SETTING_MENU;
  std::vector<Ref<SceneObject>> menusList;     // indexed by MenuNames
  std::vector<Ref<SceneObject>> subMenusList;  // indexed by SubMenuNames
  std::vector<MenuNames> menusStack;           // the back stack; the last entry is shown

  static inline Ref<MainMenuManager> Instance;

  static inline bool isRankUp = false;
  static inline bool isGoToGrage = false;
  static inline bool isGoToMountain = false;
  static inline bool isGoToCampaign = false;
  static inline bool isModeScreen = false;
  static void ResetReturnRequests() { isRankUp = isGoToGrage = isGoToMountain = isGoToCampaign = isModeScreen = false; }

  Ref<SceneObject> promoIcon;              // hidden while the profile's isPromoClicked is set
  std::vector<std::string> promoSpriteList;  // the icon's picture per promoted game, by Id - 1
  std::shared_ptr<PromoDataSerializeableScript> promo;  // the promotion record on show, or none
  Ref<Image> promoImage;
  bool isSubMenuVisible = false;
  Ref<SceneObject> exitMenu;  // the exit confirmation, outside subMenusList
  // Templates of the long-lived owners, copied when none exists yet.
  Ref<SceneObject> adManager, dataManager, promoData, analyticsSender;
  std::string subject = "Ostrelle";
  std::string body;  // "Free Download Quillmoor from Google Play Store. " + the store page

  MainMenuManager();

  void showMenu(MenuNames menuName);
  void showSubMenu(SubMenuNames menuName);
  void CloseSubMenu();
  void handleBackMenu();
  void quitGame();
  void RefreshData();
  void ToggleSound(bool isOn);
  void ChangeController(std::int32_t index);
  void StartMenuDrive();
  void BackToStartMenu();
  void openSettings();
  void openGameModesMenu();
  void openCarUnlockPopup();
  void openCarUpGradePopup();
  void RateUs();
  void YoutubeSubscribe();
  void FB();
  void MoreGames();
  void PrivacyPolicyGame();
  // The privacy policy popup's read button: the policy page in the system browser.
  void OpenPrivacyPolicy();
  void ShowLeaderBoard();
  void AdGold();
  // The free-gold offer's watch button: a rewarded video whose reward is the gold
  // popup.
  void FreeGoldVideo();
  void shareText();
  void refreshPromoData();
  void PromoteGame();
  // The Id of the promoted game on show, 0 for none (for the console).
  std::int32_t promoId() const;
  // The exit confirmation's cancel button.
  void HideExitMenu();

  // The scene that starting play loads for a mode and level, and the environment
  // number it stores in the profile.
  struct PlayStart {
    std::string scene;
    std::int32_t environment;
  };
  static PlayStart SceneForMode(std::int32_t mode, std::int32_t levelNumber);
  // Experience points at which a player of `rank` reaches the next rank: 1000 for
  // rank 2, then 2000, 3000 ... more per rank (about four level ends for the first).
  static std::int32_t RankUpPoints(std::int32_t rank);

  void onCreate() override;
  void onStart() override;
  void onEnable() override;
  void onUpdate(float dt) override;
  void onDestroy() override;

  // Registers the return requests as the console's static class "MainMenuManager".
  static void Register();

 private:
  SceneObject* screen(MenuNames m, bool report = true);
  SceneObject* popup(SubMenuNames s, bool report = true);
  PlayerDataSerializeable* profile();
  void makeOwner(const Ref<SceneObject>& templ, const char* what);
};

}  // namespace qm
