#pragma once
// An earlier, simpler panel switcher: the start panel, the garage and three popups
// shown and hidden by buttons.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class MenuScript : public Component {
  QM_COMPONENT(MenuScript, Component)

 public:
  Ref<SceneObject> StartMenu, GarageMenu, SettingsMenu, CarUnlockMenu, GameModesMenu;

  void StartMenuDrive();
  void BackToStartMenu();
  void openSettings();
  void closeSettings();
  void openCarUnlockPopup();
  void closeCarUnlockPopup();
  void openGameModesMenu();
  void closeGameModesMenu();

  void onStart() override;
};

}  // namespace qm
