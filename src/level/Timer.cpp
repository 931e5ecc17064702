/*
 * Keeps the level clock in fixed steps and derives the star rating from it. onFixedUpdate() adds
 * each step to time, turns that into tempTime for the label, and ends the level when a timed
 * mission's limit is used up. It counts only while a LevelsManager exists and the game is started
 * and not over.
 */
#include "level/Timer.h"

#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "platform/core/engine.h"

#include <cmath>
#include <cstdio>

namespace qm {

using Mode = MConstants::GAME_MODES;

void Timer::reflect(TypeBuilder<Timer>& t) {
  t.field("timerLabel", &Timer::timerLabel).op("resetTime", &Timer::resetTime).op("getStars", &Timer::getStars);
}

std::string Timer::Format(float seconds) {
  const int minutes = static_cast<int>(seconds / 60.0f);
  // Truncated, not rounded: 125.9 s gives 2 minutes and 5 seconds, shown as "02 : 05".
  const int secs = static_cast<int>(std::fmod(seconds, 60.0f));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d : %02d", minutes, secs);
  return buf;
}

void Timer::show() {
  if (timerLabel) timerLabel->text = Format(tempTime);
}

void Timer::resetTime() {
  MConstants::isTimeOver = false;
  time = 0;
}

std::int32_t Timer::getStars() {
  Level* level = LevelsManager::Current();
  if (!level) return 1;
  // Share of the limit left, in percent: with a limit of 200 s, 160 s used leaves 20, so two
  // stars.
  const float p = (level->time - time) / level->time * 100.0f;
  if (p >= 30) return 3;
  if (p >= 15) return 2;
  return 1;
}

void Timer::onStart() {
  MConstants::isTimeOver = false;
  time = static_cast<float>(engine().clock().deltaTime);  // the first frame's duration
  Level* level = LevelsManager::Current();
  tempTime = MConstants::CurrentGameMode == Mode::LEVEL && level ? level->time - time : time;
  show();
}

void Timer::onFixedUpdate(float dt) {
  if (!LevelsManager::instance || MConstants::isGameOver || !MConstants::isGameStarted) return;
  time += dt;
  const Mode mode = MConstants::CurrentGameMode;
  Level* level = LevelsManager::Current();
  if ((mode == Mode::LEVEL || mode == Mode::MOUNTAIN_LEVELS) && level && level->isTimedMission) {
    tempTime = level->time - time;
    if (tempTime <= 0) {
      tempTime = 0;
      // Running out of time wins a survival mission; isTimeOver is set only for a loss.
      if (level->isSurvivalMission) {
        MConstants::isPlayerWin = true;
      } else {
        MConstants::isPlayerWin = false;
        MConstants::isTimeOver = true;
      }
      if (HudMenuManager::instance) HudMenuManager::instance->GameOver();
    }
  } else {
    tempTime = time;
  }
  show();
}

}  // namespace qm
