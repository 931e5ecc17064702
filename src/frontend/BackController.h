#pragma once
// For scenes other than the menu: the device back key loads the menu scene at once.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class BackController : public Component {
  QM_COMPONENT(BackController, Component)

 public:
  void onUpdate(float dt) override;
};

}  // namespace qm
