/*
 * Switches menu panels by showing and hiding scene objects. The start panel and the garage are a
 * pair: onStart, StartMenuDrive and BackToStartMenu each set both, one on and the other off. The
 * settings, car unlock and game mode popups open and close separately from that pair, and opening
 * one does not close another.
 */
#include "frontend/MenuScript.h"

namespace qm {

namespace {
// A panel the scene leaves unset is skipped, so the button calls need no checks of their own.
void show(const Ref<SceneObject>& o, bool on) {
  if (o) o->setShown(on);
}
}  // namespace

void MenuScript::reflect(TypeBuilder<MenuScript>& t) {
  t.field("StartMenu", &MenuScript::StartMenu)
      .field("GarageMenu", &MenuScript::GarageMenu)
      .field("SettingsMenu", &MenuScript::SettingsMenu)
      .field("CarUnlockMenu", &MenuScript::CarUnlockMenu)
      .field("GameModesMenu", &MenuScript::GameModesMenu)
      .op("StartMenuDrive", &MenuScript::StartMenuDrive)
      .op("BackToStartMenu", &MenuScript::BackToStartMenu)
      .op("openSettings", &MenuScript::openSettings)
      .op("closeSettings", &MenuScript::closeSettings)
      .op("openCarUnlockPopup", &MenuScript::openCarUnlockPopup)
      .op("closeCarUnlockPopup", &MenuScript::closeCarUnlockPopup)
      .op("openGameModesMenu", &MenuScript::openGameModesMenu)
      .op("closeGameModesMenu", &MenuScript::closeGameModesMenu);
}

// The three popups are not touched here and keep whatever state the scene gives them.
void MenuScript::onStart() {
  show(StartMenu, true);
  show(GarageMenu, false);
}

void MenuScript::StartMenuDrive() {
  show(StartMenu, false);
  show(GarageMenu, true);
}

void MenuScript::BackToStartMenu() {
  show(StartMenu, true);
  show(GarageMenu, false);
}

void MenuScript::openSettings() { show(SettingsMenu, true); }
void MenuScript::closeSettings() { show(SettingsMenu, false); }
void MenuScript::openCarUnlockPopup() { show(CarUnlockMenu, true); }
void MenuScript::closeCarUnlockPopup() { show(CarUnlockMenu, false); }
void MenuScript::openGameModesMenu() { show(GameModesMenu, true); }
void MenuScript::closeGameModesMenu() { show(GameModesMenu, false); }

}  // namespace qm
