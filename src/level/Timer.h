#pragma once
// The level clock: counts down from a timed mission's limit and ends the level
// when it runs out, counts up otherwise. Shown as "MM : SS".

#include "platform/core/component.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <string>

namespace qm {

class Timer : public Component {
  QM_COMPONENT(Timer, Component)

  static inline Ref<Timer> Instance;
  Ref<Text> timerLabel;

  void resetTime();
  // 3 with at least 30 % of the limit left, 2 with at least 15 %, else 1.
  std::int32_t getStars();
  // "{0:00} : {1:00}" of whole minutes and seconds.
  static std::string Format(float seconds);

  float elapsed() const { return time; }
  float shown() const { return tempTime; }

  void onCreate() override { Instance = this; }
  void onStart() override;
  void onFixedUpdate(float dt) override;
  void onDestroy() override {
    if (Instance == this) Instance = nullptr;
  }

 private:
  void show();
  float time = 0;      // elapsed level time, s
  float tempTime = 0;  // the time shown: remaining in timed missions, else elapsed
};

}  // namespace qm
