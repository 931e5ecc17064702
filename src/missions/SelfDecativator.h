#pragma once

#include "platform/core/component.h"

namespace qm {

// Hides its object `deactiveTime` game seconds after each showing.
class SelfDecativator : public Component {
 public:
  float deactiveTime = 10;

  void onEnable() override;
  void Deactive();

  static void reflect(TypeBuilder<SelfDecativator>& t) {
    t.field("deactiveTime", &SelfDecativator::deactiveTime).op("Deactive", &SelfDecativator::Deactive);
  }
};

}  // namespace qm
