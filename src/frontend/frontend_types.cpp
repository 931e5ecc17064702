/*
 * Enters the menu components, a static class and the menu names into the registry that the whole
 * program shares. It is one straight run of calls on Registry::global(), reached from
 * registerGameTypes after the session, level and missions types. A new component of this folder
 * needs its include above and its own add line in the function.
 */
#include "frontend/frontend_types.h"

#include "frontend/BackController.h"
#include "frontend/BlinkImage.h"
#include "frontend/BlinkText.h"
#include "frontend/CarUnlockPopupMenu.h"
#include "frontend/CongratsPopup.h"
#include "frontend/EnviornmentSelectionMenu.h"
#include "frontend/EnvironmentLockController.h"
#include "frontend/EnvironmentPopupManager.h"
#include "frontend/LevelSelectionMenuManager.h"
#include "frontend/LevelUIController.h"
#include "frontend/LevelUpMenuManager.h"
#include "frontend/Loading.h"
#include "frontend/LoadingFill.h"
#include "frontend/MainMenuManager.h"
#include "frontend/MenuManager.h"
#include "frontend/MenuNames.h"
#include "frontend/MenuScript.h"
#include "frontend/ModeSelectionMenu.h"
#include "frontend/OnBack.h"
#include "frontend/OrbitCameraMenu.h"
#include "frontend/OutOfCashMenu.h"
#include "frontend/VehicleMenuManager.h"
#include "frontend/VehicleMenuManagerOffRoad.h"
#include "platform/core/registry.h"

namespace qm {

void registerFrontendTypes() {
  Registry& r = Registry::global();
  // The class goes in twice: addStatic files ClampAngle under a plain string, and add enters the
  // component type itself. The string is not tied to the class by the compiler, so a rename has to
  // change both.
  r.addStatic("OrbitCameraMenu").op("ClampAngle", &OrbitCameraMenu::ClampAngle);
  r.add<OrbitCameraMenu>();
  registerMenuNames();
  r.add<MainMenuManager>();
  r.add<BackController>();
  r.add<OnBack>();
  r.add<MenuManager>();
  r.add<Loading>();
  r.add<LoadingFill>();
  r.add<BlinkText>();
  r.add<BlinkImage>();
  r.add<MenuScript>();
  r.add<ModeSelectionMenu>();
  r.add<LevelSelectionMenuManager>();
  r.add<LevelUIController>();
  r.add<EnviornmentSelectionMenu>();
  r.add<EnvironmentLockController>();
  r.add<EnvironmentPopupManager>();
  r.add<VehicleMenuManager>();
  r.add<VehicleMenuManagerOffRoad>();
  r.add<CarUnlockPopupMenu>();
  r.add<OutOfCashMenu>();
  r.add<CongratsPopup>();
  r.add<LevelUpMenuManager>();
  // These two classes are already added as components above; their own static Register functions
  // are separate calls and are needed as well.
  MainMenuManager::Register();
  OutOfCashMenu::Register();
}

}  // namespace qm
