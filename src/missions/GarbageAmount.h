#pragma once
// The HUD's load display: the load in kilograms and a bar filled by load / capacity.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace qm {

class GarbageAmount : public Component {
  QM_COMPONENT(GarbageAmount, Component)

  static inline Ref<GarbageAmount> instance;
  Ref<Text> garbageAmount;   // "1210 KG"
  Ref<Image> filler;         // 0..1; a load above the capacity shows a full bar
  Ref<SceneObject> garbage;  // the whole panel

  // Shows `GARBAGE_AMOUNT` of `GARBAGE_TOTAL`.
  void ShowLoad();

  void onCreate() override { instance = this; }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace qm
