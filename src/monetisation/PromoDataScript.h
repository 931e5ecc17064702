#pragma once
// One promoted game of the default promotion list, set by the level designer.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <string>

namespace qm {

class PromoDataScript : public Component {
 public:
  std::int32_t Id = 0;
  std::string gameLink;
  bool isPromoClicked = false;

  static void reflect(TypeBuilder<PromoDataScript>& t);
};

}  // namespace qm
