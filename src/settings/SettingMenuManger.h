#pragma once
// The settings popup: the steering scheme (buttons, tilt, steering wheel), the sound
// switch, the graphics quality switch and the ghosts switch. Every change is applied
// at once and kept in the profile (the ghosts' in the kept runs' own setting file,
// beside it); the quality change waits one second of real time behind a dialog.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/toggle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class SettingMenuManger : public Component {
  QM_COMPONENT(SettingMenuManger, Component)

 public:
  Ref<Image> Tilt, Steering, buttons;
  // Two pictures per scheme button: 0 not selected, 1 selected.
  std::vector<std::string> TiltSprite, SteeringSprite, buttonsSprite;
  Ref<Toggle> toggleSound;
  Ref<Toggle> toggleQuality;  // optional
  Ref<Toggle> toggleGhosts;   // optional: the best runs' ghost trucks in numbered levels
  Ref<SceneObject> qualityDialog, highQualityWarning;

  // The analytics name of a scheme ("Buttons", "Tilt", "Steering"); empty for others.
  static std::string SchemeName(std::int32_t index);

  void ChangeController(std::int32_t index);
  void ToggleSound();
  void ToggleQuality();
  void ToggleGhosts();
  void changeQuality();
  // Starts the one-second wait (real time) that ends in changeQuality.
  void DecrementCount();

  void onEnable() override;

 private:
  Routine waitThenChangeQuality();
  void setPicture(const Ref<Image>& image, const std::vector<std::string>& pictures, bool selected);
};

}  // namespace qm
