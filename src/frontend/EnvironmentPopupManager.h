#pragma once
// The environment purchase popup: shows the price of the chosen environment.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/text.h"

namespace qm {

struct PlayerDataSerializeable;

class EnvironmentPopupManager : public Component {
  QM_COMPONENT(EnvironmentPopupManager, Component)

 public:
  Ref<Text> requiredCoins;
  PlayerDataSerializeable* playerData = nullptr;

  void onEnable() override;
};

}  // namespace qm
