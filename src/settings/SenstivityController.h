#pragma once
// The camera sensitivity slider of the gameplay scene's pause menu: it applies the
// value to the driving camera's orbit view and keeps it in the profile. It also
// closes the pause menu.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/slider.h"

namespace qm {

class PauseMenuManager;

class SenstivityController : public Component {
  QM_COMPONENT(SenstivityController, Component)

 public:
  float Value = 1.0f;
  Ref<Slider> slr;
  Ref<PauseMenuManager> pauseMenuManager;

  // The lowest sensitivity the slider shows when it opens.
  static constexpr float kFloor = 0.3f;

  void OnValueChanged(float Value);
  void HideFireTutorial();

  void onEnable() override;
};

}  // namespace qm
