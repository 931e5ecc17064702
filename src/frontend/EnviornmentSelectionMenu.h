#pragma once
// The environment choice of the selection screen: an unlocked environment loads its
// scene at once; a locked one opens the purchase popup, or the out-of-money popup
// when the gold does not cover its price.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>

namespace qm {

class MainMenuManager;

class EnviornmentSelectionMenu : public Component {
  QM_COMPONENT(EnviornmentSelectionMenu, Component)

 public:
  Ref<MainMenuManager> menuManger;

  // Environment ids: 1 city, 2 mountain, 3 free roam, 4 parking.
  void SelectEnviornMent(std::int32_t id);
  // The purchase popup's confirm button.
  void UnlockEnviornment();
};

}  // namespace qm
