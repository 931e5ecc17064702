#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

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
