#pragma once
// Hides `back` when it becomes active; the device back key ends the application.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class OnBack : public Component {
  QM_COMPONENT(OnBack, Component)

 public:
  Ref<SceneObject> back;

  void onEnable() override;
  void onUpdate(float dt) override;
};

}  // namespace qm
