#pragma once
// Blinks an image while its object is active: 0.3 s on, 0.3 s off (game time),
// always starting on.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/image.h"

namespace qm {

class BlinkImage : public Component {
  QM_COMPONENT(BlinkImage, Component)

 public:
  Ref<Image> flashingText;

  void onEnable() override;

 private:
  Routine Blink();
};

}  // namespace qm
