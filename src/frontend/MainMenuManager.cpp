#include "frontend/MainMenuManager.h"

#include "platform/core/scene_object.h"

namespace qm {

void MainMenuManager::reflect(TypeBuilder<MainMenuManager>& t) {
  t.field("currentSubMenu", &MainMenuManager::currentSubMenu)
      .field("subMenusList", &MainMenuManager::subMenusList)
      .field("isSubMenuVisible", &MainMenuManager::isSubMenuVisible)
      .op("showSubMenu", &MainMenuManager::showSubMenu);
}

void MainMenuManager::Register() {
  using S = SubMenuNames;
  registerEnum<SubMenuNames>("SubMenuNames", {{"SETTING_MENU", S::SETTING_MENU},
                                              {"CAR_UNLOCK_POPUP", S::CAR_UNLOCK_POPUP},
                                              {"CAR_UPGRADE_POPUP", S::CAR_UPGRADE_POPUP},
                                              {"OUT_OF_CASH", S::OUT_OF_CASH},
                                              {"ENV_UNLOCK_POPUP", S::ENV_UNLOCK_POPUP},
                                              {"LOADING", S::LOADING},
                                              {"CONGRATS_POPUP", S::CONGRATS_POPUP},
                                              {"FREE_GOLD_POPUP", S::FREE_GOLD_POPUP},
                                              {"LEVEL_UP", S::LEVEL_UP},
                                              {"LEVEL_UNLOCK_POPUP", S::LEVEL_UNLOCK_POPUP},
                                              {"NO_VIDEO_POPUP", S::NO_VIDEO_POPUP},
                                              {"VIEWING_AD", S::VIEWING_AD},
                                              {"PRIVACY_POLICY", S::PRIVACY_POLICY},
                                              {"MORE_GAMES", S::MORE_GAMES}});
}

void MainMenuManager::showSubMenu(SubMenuNames menuName) {
  for (const Ref<SceneObject>& popup : subMenusList)
    if (popup) popup->setShown(false);
  isSubMenuVisible = true;
  currentSubMenu = menuName;
  const auto i = static_cast<std::size_t>(menuName);
  if (i < subMenusList.size() && subMenusList[i]) subMenusList[i]->setShown(true);
}

}  // namespace qm
