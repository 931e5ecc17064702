#pragma once

#include "platform/core/component.h"

namespace qm {

// The pause menu: while shown it nearly stops the game clock and silences the
// sound; its buttons resume, return to the menu or restart the level.
class PauseMenuManager : public Component {
  QM_COMPONENT(PauseMenuManager, Component)

  void Resume();
  void Continue();
  void Retry();

  void onEnable() override;

 private:
  void restoreClock();
};

}  // namespace qm
