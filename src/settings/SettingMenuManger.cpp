/*
 * Applies the choices made in the settings popup and stores them. The steering, sound and quality
 * handlers set the engine or DrivingSettings, write the matching field of PlayerDataController's
 * playerData and end in saveProfile; the ghosts switch goes through LevelRuns instead. Opening the
 * popup runs the other way, from the stored values to the controls, and reuses ChangeController
 * for the steering scheme. Without a PlayerDataController the first three still take effect but
 * reach no profile.
 */
#include "settings/SettingMenuManger.h"

#include "level/LevelRuns.h"
#include "monetisation/AnalyticsScript.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/render/quality.h"
#include "platform/vehicle/vehicle_kit.h"
#include "session/PlayerDataController.h"

namespace qm {

void SettingMenuManger::reflect(TypeBuilder<SettingMenuManger>& t) {
  t.field("Tilt", &SettingMenuManger::Tilt)
      .field("Steering", &SettingMenuManger::Steering)
      .field("buttons", &SettingMenuManger::buttons)
      .field("TiltSprite", &SettingMenuManger::TiltSprite)
      .field("SteeringSprite", &SettingMenuManger::SteeringSprite)
      .field("buttonsSprite", &SettingMenuManger::buttonsSprite)
      .field("toggleSound", &SettingMenuManger::toggleSound)
      .field("toggleQuality", &SettingMenuManger::toggleQuality)
      .field("toggleGhosts", &SettingMenuManger::toggleGhosts)
      .field("qualityDialog", &SettingMenuManger::qualityDialog)
      .field("highQualityWarning", &SettingMenuManger::highQualityWarning)
      .op("ChangeController", &SettingMenuManger::ChangeController)
      .op("ToggleSound", &SettingMenuManger::ToggleSound)
      .op("ToggleQuality", &SettingMenuManger::ToggleQuality)
      .op("ToggleGhosts", &SettingMenuManger::ToggleGhosts)
      .op("changeQuality", &SettingMenuManger::changeQuality)
      .op("DecrementCount", &SettingMenuManger::DecrementCount);
}

namespace {
void saveProfile() {
  if (PlayerDataController::Instance) PlayerDataController::Instance->Save();
}
}  // namespace

std::string SettingMenuManger::SchemeName(std::int32_t index) {
  switch (index) {
    case 0: return "Buttons";
    case 1: return "Tilt";
    case 2: return "Steering";
    default: return {};
  }
}

void SettingMenuManger::setPicture(const Ref<Image>& image, const std::vector<std::string>& pictures, bool selected) {
  if (!image) return;
  // With a single picture in the list the unselected state still shows it; selecting the button
  // then logs the error and leaves the sprite as it was.
  const std::size_t i = selected ? 1 : 0;
  if (i < pictures.size()) {
    image->sprite = pictures[i];
  } else {
    engine().log().error(describeComponent(*this) + ": a scheme button needs two pictures (not selected, selected)");
  }
}

void SettingMenuManger::ChangeController(std::int32_t index) {
  // An index such as 3 has no name, so flags, pictures and the profile's scheme stay unchanged;
  // the save below runs all the same.
  const std::string name = SchemeName(index);
  if (!name.empty()) {
    // Buttons is the scheme with both flags off, so index 0 needs no flag of its own.
    DrivingSettings::useAccelerometer = index == 1;
    DrivingSettings::useSteeringWheel = index == 2;
    if (PlayerDataController::Instance) PlayerDataController::Instance->playerData.SelectedControl = index;
    setPicture(Tilt, TiltSprite, index == 1);
    setPicture(Steering, SteeringSprite, index == 2);
    setPicture(buttons, buttonsSprite, index == 0);
    AnalyticsScript::Send("ChangeController", {{"ControllerType", name}});
  }
  saveProfile();
}

void SettingMenuManger::ToggleSound() {
  const bool on = toggleSound && toggleSound->isOn();
  setMasterVolume(engine(), on ? 1.0f : 0.0f);
  if (PlayerDataController::Instance) PlayerDataController::Instance->playerData.isSoundOn = on;
  saveProfile();
}

void SettingMenuManger::ToggleGhosts() {
  if (toggleGhosts) LevelRuns::setGhostsShown(engine(), toggleGhosts->isOn());
}

void SettingMenuManger::ToggleQuality() {
  if (qualityDialog) qualityDialog->setShown(true);
  if (highQualityWarning) highQualityWarning->setShown(toggleQuality && toggleQuality->isOn());
  DecrementCount();
}

void SettingMenuManger::DecrementCount() { startRoutine(waitThenChangeQuality()); }

Routine SettingMenuManger::waitThenChangeQuality() {
  const double end = engine().realtime() + 1.0;
  while (engine().realtime() < end) co_await nextFrame();
  changeQuality();
}

void SettingMenuManger::changeQuality() {
  // Read when the wait is over, not when it began: a switch turned back within the second counts
  // as it stands now, and a second wait still running just applies the switch again.
  const bool high = toggleQuality && toggleQuality->isOn();
  setQualityLevel(engine(), high ? 5 : 1);
  if (qualityDialog) qualityDialog->setShown(false);
  if (PlayerDataController::Instance) PlayerDataController::Instance->playerData.isHighQuality = high;
  saveProfile();
}

void SettingMenuManger::onEnable() {
  // Stands before the return below because the ghosts setting comes from LevelRuns and is shown
  // without a profile too.
  if (toggleGhosts) toggleGhosts->setIsOn(LevelRuns::ghostsShown(engine()));
  if (!PlayerDataController::Instance) return;
  const PlayerDataSerializeable& p = PlayerDataController::Instance->playerData;
  // Opening the popup therefore also saves the profile and, when the stored index is a known one,
  // sends the analytics event.
  ChangeController(p.SelectedControl);
  if (toggleSound) toggleSound->setIsOn(p.isSoundOn);
  if (toggleQuality) {
    toggleQuality->setIsOn(p.isHighQuality);
    // Comes after setIsOn, so that if setting the switch has shown the dialog, it is hidden again.
    if (qualityDialog) qualityDialog->setShown(false);
  }
}

}  // namespace qm
