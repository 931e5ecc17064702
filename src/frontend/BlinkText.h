#pragma once
// Blinks a text label while its object is active: 0.3 s on, 0.3 s off (game time),
// always starting on.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/text.h"

namespace qm {

class BlinkText : public Component {
  QM_COMPONENT(BlinkText, Component)

 public:
  Ref<Text> flashingText;

  void onEnable() override;

 private:
  Routine Blink();
};

}  // namespace qm
