#pragma once
// The loading popup's bar: every frame the image fills by the frame's game time, so
// an empty bar is full after one second. It is never emptied again.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/image.h"

namespace qm {

class LoadingFill : public Component {
  QM_COMPONENT(LoadingFill, Component)

 public:
  Ref<Image> fillSprite;

  void onUpdate(float dt) override;
};

}  // namespace qm
