#pragma once
// A minimal menu: the device back key ends the application; two buttons load the
// race track scenes.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class MenuManager : public Component {
  QM_COMPONENT(MenuManager, Component)

 public:
  void playCarScene();
  void playBikeScene();

  void onUpdate(float dt) override;
};

}  // namespace qm
