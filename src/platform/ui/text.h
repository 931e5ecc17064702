#pragma once
// A text label.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

class Text : public Component {
  QM_COMPONENT(Text, Component)

  std::string text;
};

}  // namespace qm
