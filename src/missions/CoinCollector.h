#pragma once

#include "platform/core/component.h"

namespace qm {

// A coin pickup without behaviour.
class CoinCollector : public Component {
  QM_COMPONENT(CoinCollector, Component)

  void stopAnim() {}
  void onTriggerEnter(Collider&) override {}
};

}  // namespace qm
