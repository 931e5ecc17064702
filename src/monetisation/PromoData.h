#pragma once
// The default promotion list, on the promotion owner's template: the promoted
// games (objects with a PromoDataScript each), in order.

#include "monetisation/PromoDataScript.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"

#include <vector>

namespace qm {

class PromoData : public Component {
  QM_COMPONENT(PromoData, Component)

  std::vector<Ref<PromoDataScript>> PromoListList;
};

}  // namespace qm
