#pragma once

#include "platform/core/component.h"

namespace qm {

// A coin pickup without behaviour.
class CoinCollector : public Component {
 public:
  void stopAnim() {}
  void onTriggerEnter(Collider&) override {}

  static void reflect(TypeBuilder<CoinCollector>& t) { t.op("stopAnim", &CoinCollector::stopAnim); }
};

}  // namespace qm
