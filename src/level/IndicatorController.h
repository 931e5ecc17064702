#pragma once

#include "platform/core/component.h"

namespace qm {

// A marker that hides itself when the profile races without opponents.
class IndicatorController : public Component {
 public:
  void onStart() override;
  static void reflect(TypeBuilder<IndicatorController>&) {}
};

}  // namespace qm
