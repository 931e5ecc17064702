#pragma once

#include "platform/core/component.h"

namespace qm {

// The 3-D arrow that points at the next parking bay.
class DirectionalArrow : public Component {
  QM_COMPONENT(DirectionalArrow, Component)

  static inline Ref<DirectionalArrow> instance;
  Ref<SceneObject> target;

  void onCreate() override { instance = this; }
  void onStart() override;
  void onUpdate(float dt) override;
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace qm
