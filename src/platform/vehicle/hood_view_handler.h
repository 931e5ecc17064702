#pragma once

#include "platform/core/component.h"

namespace qm {

// Implemented by vehicle parts that change with the first-person view.
class HoodViewHandler : public Component {
  QM_COMPONENT(HoodViewHandler, Component)

  virtual void showHoodView() = 0;
  virtual void hideHoodView() = 0;
};

}  // namespace qm
