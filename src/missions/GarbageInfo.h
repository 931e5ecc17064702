#pragma once
// The two hints of the free-roam HUD: "pick up garbage" and "go and unload", each
// shown for 3 s.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class GarbageInfo : public Component {
  QM_COMPONENT(GarbageInfo, Component)

  static inline Ref<GarbageInfo> instance;
  Ref<SceneObject> pickGarbageText;
  Ref<SceneObject> throwGarbageText;

  void ShowPickGarbageText();
  void ShowThrowGarbageText();
  // Hides both hints (so a second hint within 3 s goes with the first).
  void HideText();

  void onCreate() override { instance = this; }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace qm
