/*
 * Slows the clock and mutes the sound whenever the menu's object is enabled, and undoes both on
 * the way out. Time scale and master volume belong to the engine, not to this menu, so each
 * button's method calls restoreClock; without it the next scene would start slowed and silent.
 */
#include "level/PauseMenuManager.h"

#include "frontend/MainMenuManager.h"
#include "level/GameOverMenuManager.h"
#include "level/HudMenuManager.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "session/PlayerDataController.h"

namespace qm {

void PauseMenuManager::reflect(TypeBuilder<PauseMenuManager>& t) {
  t.op("Resume", &PauseMenuManager::Resume)
      .op("Continue", &PauseMenuManager::Continue)
      .op("Retry", &PauseMenuManager::Retry);
}

void PauseMenuManager::onEnable() {
  // At this scale one game second takes 1000 real seconds.
  engine().setTimeScale(0.001);
  setMasterVolume(engine(), 0);
  if (AdsManager::instance) AdsManager::instance->ShowPauseVideoAd();
}

void PauseMenuManager::restoreClock() {
  engine().setTimeScale(1);
  // Without a profile the sound setting is the default, on.
  const bool soundOn = !PlayerDataController::Instance || PlayerDataController::Instance->playerData.isSoundOn;
  // With sound turned off in the profile, the volume stays at the 0 set by onEnable.
  if (soundOn) setMasterVolume(engine(), 1);
}

void PauseMenuManager::Resume() {
  object().setShown(false);
  restoreClock();
  AnalyticsScript::Send("PauseResume");
}

void PauseMenuManager::Continue() {
  // While this cover is shown, PlayerVehicleSpawner ignores the back key, so the menu can't be
  // worked during the load.
  if (HudMenuManager::instance && HudMenuManager::instance->loading) HudMenuManager::instance->loading->setShown(true);
  restoreClock();
  MainMenuManager::isGoToGrage = false;
  engine().loadScene("UIScene");
  AnalyticsScript::Send("PauseExit");
}

void PauseMenuManager::Retry() {
  if (HudMenuManager::instance && HudMenuManager::instance->loading) HudMenuManager::instance->loading->setShown(true);
  restoreClock();
  if (auto scene = GameOverMenuManager::RetryScene()) engine().loadSceneInBackground(*scene);
  AnalyticsScript::Send("PauseRetry");
}

}  // namespace qm
