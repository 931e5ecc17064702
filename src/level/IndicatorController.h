#pragma once

#include "platform/core/component.h"

namespace qm {

// A marker that hides itself when the profile races without opponents.
class IndicatorController : public Component {
  QM_COMPONENT(IndicatorController, Component)

  void onStart() override;
};

}  // namespace qm
