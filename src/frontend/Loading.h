#pragma once
// Marks the loading popup; it has no behaviour of its own.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class Loading : public Component {
  QM_COMPONENT(Loading, Component)
};

}  // namespace qm
