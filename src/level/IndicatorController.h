#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <string>

namespace qm {

// A marker that hides itself when the profile races without opponents.
class IndicatorController : public Component {
 public:
  void onStart() override;
  static void reflect(TypeBuilder<IndicatorController>&) {}
};

}  // namespace qm
