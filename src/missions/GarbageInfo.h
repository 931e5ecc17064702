#pragma once
// The two hints of the free-roam HUD: "pick up garbage" and "go and unload", each
// shown for 3 s.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class GarbageInfo : public Component {
 public:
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

  static void reflect(TypeBuilder<GarbageInfo>& t) {
    t.field("pickGarbageText", &GarbageInfo::pickGarbageText)
        .field("throwGarbageText", &GarbageInfo::throwGarbageText)
        .op("ShowPickGarbageText", &GarbageInfo::ShowPickGarbageText)
        .op("ShowThrowGarbageText", &GarbageInfo::ShowThrowGarbageText)
        .op("HideText", &GarbageInfo::HideText);
  }
};

}  // namespace qm
