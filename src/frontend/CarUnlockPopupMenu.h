#pragma once
// The buy and the upgrade confirmation of the garage (one component, two popups):
// shows the shown truck's unlock price, or its upgrade price when isUpgrade is set.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/text.h"

namespace qm {

struct PlayerDataSerializeable;

class CarUnlockPopupMenu : public Component {
  QM_COMPONENT(CarUnlockPopupMenu, Component)

 public:
  Ref<Text> requiredCoins;
  PlayerDataSerializeable* playerData = nullptr;
  bool isUpgrade = false;

  void onEnable() override;
};

}  // namespace qm
