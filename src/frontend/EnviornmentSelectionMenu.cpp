/*
 * Turns the choice of an environment into a scene load or a popup. SelectEnviornMent stores the id
 * in the profile before it looks at the lock, and UnlockEnviornment buys whichever id is stored
 * there, so the popup passes none. After buying it calls SelectEnviornMent again, which then finds
 * the environment unlocked and goes on to load its scene.
 */
#include "frontend/EnviornmentSelectionMenu.h"

#include "frontend/MainMenuManager.h"
#include "frontend/MenuProfile.h"
#include "frontend/OutOfCashMenu.h"
#include "monetisation/AnalyticsScript.h"
#include "session/MConstants.h"

namespace qm {

void EnviornmentSelectionMenu::reflect(TypeBuilder<EnviornmentSelectionMenu>& t) {
  t.field("menuManger", &EnviornmentSelectionMenu::menuManger)
      .op("SelectEnviornMent", &EnviornmentSelectionMenu::SelectEnviornMent)
      .op("UnlockEnviornment", &EnviornmentSelectionMenu::UnlockEnviornment);
}

void EnviornmentSelectionMenu::SelectEnviornMent(std::int32_t id) {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  const PlayerEnvironment* e = profileEnvironment(*p, id, *this);
  if (!e) return;
  p->CurrentEnvironment = id;
  MainMenuManager* menu = MainMenuManager::Instance.get();
  if (e->ID == id && e->isLocked) {
    // Gold equal to the price is enough: at a price of 500, 500 gold opens the purchase popup and
    // 499 the out-of-cash one.
    if (p->PlayerGold < e->UnlockPrice) {
      OutOfCashMenu::isCarBuy = false;
      OutOfCashMenu::isCashShort = false;
      if (menu) menu->showSubMenu(SubMenuNames::OUT_OF_CASH);
    } else if (menu) {
      menu->showSubMenu(SubMenuNames::ENV_UNLOCK_POPUP);
    }
    return;
  }
  const auto scene = MConstants::SceneForEnvironment(id, MConstants::CurrentLevelNumber);
  if (!scene) return;  // profileEnvironment accepted it, so this is not reached for 1 to 4
  if (menu) menu->showSubMenu(SubMenuNames::LOADING);
  AnalyticsScript::Send("SelectEnviroment", {{"Enviroment", std::to_string(id)}});
  // Last: between frames (a script's click) the load replaces this scene at once.
  engine().loadScene(*scene);
}

void EnviornmentSelectionMenu::UnlockEnviornment() {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  const std::int32_t id = p->CurrentEnvironment;
  PlayerEnvironment* e = profileEnvironment(*p, id, *this);
  if (!e) return;
  p->PlayerGold -= e->UnlockPrice;
  e->isLocked = false;
  // Saved before the selection below, which may replace this scene at once.
  saveMenuProfile();
  if (MainMenuManager::Instance) MainMenuManager::Instance->RefreshData();
  SelectEnviornMent(id);
  AnalyticsScript::Send("UnlockEnviroment", {{"Enviroment", std::to_string(id)}});
}

}  // namespace qm
