#pragma once

#include "platform/core/component.h"

namespace qm {

// The pause menu: while shown it nearly stops the game clock and silences the
// sound; its buttons resume, return to the menu or restart the level.
class PauseMenuManager : public Component {
 public:
  void Resume();
  void Continue();
  void Retry();

  void onEnable() override;

  static void reflect(TypeBuilder<PauseMenuManager>& t) {
    t.op("Resume", &PauseMenuManager::Resume)
        .op("Continue", &PauseMenuManager::Continue)
        .op("Retry", &PauseMenuManager::Retry);
  }

 private:
  void restoreClock();
};

}  // namespace qm
