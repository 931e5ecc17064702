#pragma once
// An on/off switch. A change of its state fires onValueChanged with the new state
// (bindings without "args" receive it as their one argument).

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/ui/binding.h"

#include <vector>

namespace qm {

class Toggle : public Component {
  QM_COMPONENT(Toggle, Component)

  bool interactable = true;
  std::vector<Binding> onValueChanged;
  Ref<SceneObject> graphic;  // shown while on (the check mark); optional

  bool isOn() const { return isOn_; }
  // Fires onValueChanged only when the state changes, and only for a toggle in the
  // running scene: scene data and template copies set the state silently.
  void setIsOn(bool on);
  // Flips the state. Returns whether the click was taken (false for a hidden,
  // disabled or non-interactable toggle, which ignores it).
  bool click();

  void onEnable() override { showGraphic(); }

 private:
  void showGraphic();
  bool isOn_ = false;
};

}  // namespace qm
