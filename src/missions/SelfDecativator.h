#pragma once

#include "platform/core/component.h"

namespace qm {

// Hides its object `deactiveTime` game seconds after each showing.
class SelfDecativator : public Component {
  QM_COMPONENT(SelfDecativator, Component)

  float deactiveTime = 10;

  void onEnable() override;
  void Deactive();
};

}  // namespace qm
