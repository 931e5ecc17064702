#pragma once
// One promoted game of the default promotion list, set by the level designer.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <string>

namespace qm {

class PromoDataScript : public Component {
  QM_COMPONENT(PromoDataScript, Component)

  std::int32_t Id = 0;
  std::string gameLink;
  bool isPromoClicked = false;
};

}  // namespace qm
