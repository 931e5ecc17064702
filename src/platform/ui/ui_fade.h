#pragma once
// Fades an interface tree in or out each time its object is shown: the object and
// everything under it are drawn at alpha(), which runs from 0 to 1 (or, with
// fadeOut, from 1 to 0) over `duration` seconds of the frame clock's real
// seconds, so a stopped game clock (the pause menu) still fades and runs driven
// by tests repeat exactly. Drawing only: the pointer reaches the controls all
// along.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class UIFade : public Component {
  QM_COMPONENT(UIFade, Component)

  float duration = 0.25f;  // seconds; 0 or less shows the end at once
  bool fadeOut = false;    // from opaque to clear (a cover lifting off the screen)

  // One frame counts for at most this long, so a frame that loaded a scene does
  // not skip the fade.
  static constexpr float kLongestStep = 1.0f / 30.0f;

  float alpha() const;
  // Starts the fade again from its beginning.
  void restart() { elapsed_ = 0; }

  void onEnable() override { restart(); }
  void onUpdate(float dt) override;

 private:
  float elapsed_ = 0;
};

}  // namespace qm
