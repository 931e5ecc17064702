#pragma once
// A text label.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

class Text : public Component {
 public:
  std::string text;

  static void reflect(TypeBuilder<Text>& t) { t.field("text", &Text::text); }
};

}  // namespace qm
