#pragma once
// The level-end screen: decides the win or loss presentation, draws and pays the
// rewards, moves the level frontier, may offer skipping a failed frontier level or
// ask for a rating, saves the profile and sends the level's analytics event. Its
// buttons retry, return to the menu, go on to the next level or skip.

#include "platform/core/component.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

class DrivingControls;

class GameOverMenuManager : public Component {
  QM_COMPONENT(GameOverMenuManager, Component)

  Ref<SceneObject> racingModeUi;  // not used
  Ref<SceneObject> SkipUI;
  Ref<SceneObject> skipButton;
  Ref<SceneObject> CompleteUI;
  Ref<SceneObject> FailUI;
  Ref<SceneObject> RateUsUI;
  Ref<SceneObject> currentCarController;  // not used
  Ref<SceneObject> winImage;
  Ref<SceneObject> loseImage;
  Ref<Text> goldReward;
  Ref<Text> reasonToFail;
  // Optional: in numbered levels, the player's time beside the best kept before
  // this run, or "NEW BEST" when this won run beat it.
  Ref<Text> timeText;
  Ref<DrivingControls> rcMobileButton;
  Ref<SceneObject> GameOverMenu;
  Ref<SceneObject> ViewAdvertisment;

  // Rewards of the last level end, for the console and tests.
  std::int32_t cashReward() const { return cash_; }
  std::int32_t xpReward() const { return xp_; }
  std::int32_t goldRewardAmount() const { return gold_; }
  const std::string& winOrLoseText() const { return winOrLose; }

  void Retry();
  void Continue();
  void NextLevel();
  void skipButtonClick();
  void skipLevelNoClick();
  void skipLevelYesClick();
  void RateUSURL();
  void NeverShoRateUS();
  void closeRateUs();

  // Time formatting: `format` is one of "0:00.0", "0:00.00", "0:00.000", "#0:00",
  // "#00:00", "#0:00.0", "#0:00.00", "#0:00.000", "#0.0", "00.0", "00.00", "00.000",
  // "#00.000"; anything else gives "error".
  static std::string FloatToTime(float toConvert, const std::string& format);
  // The gold of a win at `levelNumber`, drawn from its band.
  static std::int32_t WinGold(std::int32_t levelNumber, class Random& random);
  // The scene that retrying loads for the profile's environment; none for an
  // unknown environment.
  static std::optional<std::string> RetryScene();
  // The time line of the level end: "TIME 1:05.3   BEST 1:10.0", "TIME 1:05.3   NEW BEST".
  static std::string TimeLine(double seconds, std::optional<double> best, bool newBest);

  void onEnable() override;

 private:
  void ShowAd();
  void showLoading();
  std::string winOrLose;
  std::int32_t index = 0;  // not used
  std::int32_t cash_ = 0, xp_ = 0, gold_ = 0;
};

}  // namespace qm
