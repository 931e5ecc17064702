/*
 * Fills the level-end screen when its object is enabled and settles the rewards in the same pass.
 * onEnable draws the amounts, picks the win or loss panels from the MConstants flags, moves the
 * level frontier in the profile, decides the skip offer, then pays and saves. The flags must be
 * set before the object is shown, as HudMenuManager does on its way to GameOver. The buttons then
 * load a scene; NextLevel and skipLevelYesClick first leave their destination in MainMenuManager's
 * static flags, which outlive the scene change.
 */
#include "level/GameOverMenuManager.h"

#include "frontend/MainMenuManager.h"
#include "level/HudMenuManager.h"
#include "level/LevelRuns.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsScript.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/vehicle/minimap.h"
#include "session/MConstants.h"
#include "session/PlayerDataController.h"

#include <cmath>

namespace qm {

using Mode = MConstants::GAME_MODES;
namespace {

// In player gold: both the least balance at which the skip is offered and the amount that
// skipLevelYesClick takes.
constexpr std::int32_t kSkipPrice = 4000;

std::string levelIndex() { return std::to_string(MConstants::CurrentLevelNumber); }

// A whole number with at least `digits` digits, as the composite formats "0",
// "00", "000", "#0" and "#00" write it.
std::string padded(float value, int digits) {
  // The cast drops the fraction. The sign is put back after the zeros, so 5 with two digits gives
  // "05", -5 gives "-05", and 123 stays "123".
  const long long v = static_cast<long long>(value);
  std::string digitsText = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(digitsText.size()) < digits) digitsText.insert(0, static_cast<std::size_t>(digits) - digitsText.size(), '0');
  return (v < 0 ? "-" : "") + digitsText;
}
}  // namespace

void GameOverMenuManager::reflect(TypeBuilder<GameOverMenuManager>& t) {
  t.field("racingModeUi", &GameOverMenuManager::racingModeUi)
      .field("SkipUI", &GameOverMenuManager::SkipUI)
      .field("skipButton", &GameOverMenuManager::skipButton)
      .field("CompleteUI", &GameOverMenuManager::CompleteUI)
      .field("FailUI", &GameOverMenuManager::FailUI)
      .field("RateUsUI", &GameOverMenuManager::RateUsUI)
      .field("currentCarController", &GameOverMenuManager::currentCarController)
      .field("winImage", &GameOverMenuManager::winImage)
      .field("loseImage", &GameOverMenuManager::loseImage)
      .field("goldReward", &GameOverMenuManager::goldReward)
      .field("reasonToFail", &GameOverMenuManager::reasonToFail)
      .field("timeText", &GameOverMenuManager::timeText)
      .field("rcMobileButton", &GameOverMenuManager::rcMobileButton)
      .field("GameOverMenu", &GameOverMenuManager::GameOverMenu)
      .field("ViewAdvertisment", &GameOverMenuManager::ViewAdvertisment)
      .op("Retry", &GameOverMenuManager::Retry)
      .op("Continue", &GameOverMenuManager::Continue)
      .op("NextLevel", &GameOverMenuManager::NextLevel)
      .op("skipButtonClick", &GameOverMenuManager::skipButtonClick)
      .op("skipLevelNoClick", &GameOverMenuManager::skipLevelNoClick)
      .op("skipLevelYesClick", &GameOverMenuManager::skipLevelYesClick)
      .op("RateUSURL", &GameOverMenuManager::RateUSURL)
      .op("NeverShoRateUS", &GameOverMenuManager::NeverShoRateUS)
      .op("closeRateUs", &GameOverMenuManager::closeRateUs)
      .op("ShowAd", &GameOverMenuManager::ShowAd)
      .op("cashReward", &GameOverMenuManager::cashReward)
      .op("xpReward", &GameOverMenuManager::xpReward)
      .op("goldRewardAmount", &GameOverMenuManager::goldRewardAmount);
}

// Splits the time into parts and lets the format name choose which are written. For 65.25 the
// parts are 1 minute, 5 seconds, 2 tenths, 25 hundredths and 250 thousandths, so "0:00.0" gives
// "1:05.2" and "0:00.000" gives "1:05.250". Fractions are cut off, not rounded, and minutes do not
// roll over into hours: 3600 seconds gives "60:00.0".
std::string GameOverMenuManager::FloatToTime(float t, const std::string& format) {
  const float m = std::floor(t / 60.0f);
  const float s = std::fmod(std::floor(t), 60.0f);
  const float f10 = std::floor(std::fmod(10.0f * t, 10.0f));
  const float f100 = std::floor(std::fmod(100.0f * t, 100.0f));
  const float f1000 = std::floor(std::fmod(1000.0f * t, 1000.0f));
  struct Form {
    const char* name;
    float first;
    int firstDigits;
    char separator;  // between the first two numbers
    float second;
    int secondDigits;
    float third;  // -1: none
    int thirdDigits;
  };
  // One row for each accepted format. A row with thirdDigits 0 has only two numbers, and its third
  // value of -1 is not written.
  const Form forms[] = {
      {"0:00.0", m, 1, ':', s, 2, f10, 1},      {"0:00.00", m, 1, ':', s, 2, f100, 2},
      {"0:00.000", m, 1, ':', s, 2, f1000, 3},  {"#0:00", m, 1, ':', s, 2, -1, 0},
      {"#00:00", m, 2, ':', s, 2, -1, 0},       {"#0:00.0", m, 1, ':', s, 2, f10, 1},
      {"#0:00.00", m, 1, ':', s, 2, f100, 2},   {"#0:00.000", m, 1, ':', s, 2, f1000, 3},
      {"#0.0", s, 1, ':', f10, 1, -1, 0},       {"00.0", s, 2, ':', f10, 1, -1, 0},
      {"00.00", s, 2, ':', f100, 2, -1, 0},     {"00.000", s, 2, ':', f1000, 3, -1, 0},
      {"#00.000", s, 2, ':', f1000, 3, -1, 0},
  };
  for (const Form& f : forms) {
    // Names are compared whole and not parsed, so a new format needs a row of its own.
    if (format != f.name) continue;
    std::string out = padded(f.first, f.firstDigits) + f.separator + padded(f.second, f.secondDigits);
    if (f.thirdDigits > 0) out += "." + padded(f.third, f.thirdDigits);
    return out;
  }
  return "error";
}

// The bands cover three levels each up to 12, and the last one is open at the top. Level 7 fails
// the first two tests and draws from 3000 to 4000. The tests must stay in rising order, since the
// first that holds decides.
std::int32_t GameOverMenuManager::WinGold(std::int32_t level, Random& random) {
  if (level <= 3) return random.range(800, 1000);
  if (level <= 6) return random.range(2200, 2500);
  if (level <= 9) return random.range(3000, 4000);
  if (level <= 12) return random.range(8000, 10000);
  return random.range(15000, 20000);
}

std::optional<std::string> GameOverMenuManager::RetryScene() {
  // A gameplay scene started without the menu has no profile: retry the scene
  // of the mode being played.
  std::int32_t environment = 0;
  // The profile's environment takes precedence over the current mode. In the fallback a mode
  // without a case leaves the environment at 0.
  if (PlayerDataController::Instance) {
    environment = PlayerDataController::Instance->playerData.CurrentEnvironment;
  } else {
    switch (MConstants::CurrentGameMode) {
      case Mode::LEVEL: environment = 1; break;
      case Mode::MOUNTAIN_LEVELS: environment = 2; break;
      case Mode::FREE: environment = 3; break;
      case Mode::TRUCK_PARKING: environment = 4; break;
    }
  }
  return MConstants::SceneForEnvironment(environment, MConstants::CurrentLevelNumber);
}

std::string GameOverMenuManager::TimeLine(double seconds, std::optional<double> best, bool newBest) {
  std::string line = "TIME " + FloatToTime(static_cast<float>(seconds), "0:00.0");
  // A new best leaves out the old one even when best holds a value. Without either, the line is
  // the time alone.
  if (newBest) return line + "   NEW BEST";
  if (best) line += "   BEST " + FloatToTime(static_cast<float>(*best), "0:00.0");
  return line;
}

// Each enabling draws and pays again, so the screen must be enabled only once for each level end.
// HudMenuManager::GameOver may ask more than once, which does no harm while the object stays
// shown.
void GameOverMenuManager::onEnable() {
  // A lap message may still be waiting for its delayed removal, so it is taken down at once.
  if (HudMenuManager::instance) HudMenuManager::instance->LapCompleteRemove();
  if (AdsManager::instance && AdsManager::instance->isGamePlayAdReadyToShow()) {
    // With an advertisement ready the menu is held back for a second behind ViewAdvertisment, and
    // ShowAd swaps the two. ShowAd is started by name, so the string must match the one given in
    // reflect. The rest of this method does not wait: rewards are paid and saved in the meantime.
    if (ViewAdvertisment) ViewAdvertisment->setShown(true);
    if (GameOverMenu) GameOverMenu->setShown(false);
    invoke("ShowAd", 1.0);
  } else if (GameOverMenu) {
    GameOverMenu->setShown(true);
  }
  if (rcMobileButton) rcMobileButton->setHandbrakeOnGameOver(true);

  Random& random = engine().random();
  // Cash and xp do not depend on the result; a lost level earns them too. Only gold differs
  // between a win and a loss.
  cash_ = random.range(500, 1000);
  xp_ = random.range(200, 300);
  const Mode mode = MConstants::CurrentGameMode;
  const bool won = MConstants::isPlayerWin;
  if (won) {
    if (CompleteUI) CompleteUI->setShown(true);
    if (FailUI) FailUI->setShown(false);
    gold_ = WinGold(MConstants::CurrentLevelNumber, random);
    winOrLose = "Won";
    AnalyticsScript::Send(mode == Mode::MOUNTAIN_LEVELS ? "level_complete_m" : "level_complete",
                          {{"level_index", levelIndex()}});
    if (loseImage) loseImage->setShown(false);
  } else {
    if (CompleteUI) CompleteUI->setShown(false);
    if (FailUI) FailUI->setShown(true);
    if (loseImage) loseImage->setShown(true);
    winOrLose = "Lost";
    if (reasonToFail) {
      // The missed bin outranks the time limit, and a loss that set neither flag falls through to
      // the last text.
      reasonToFail->text = MConstants::isPassengerMissed ? "YOU MISSED TO PICK THE TRASH BIN!"
                           : MConstants::isTimeOver      ? "TIME OVER!"
                                                         : "CRASHED!";
    }
    if (mode != Mode::FREE) {
      // Cleared explicitly, because gold_ is a member and is added to the profile below whatever
      // the result. A lost FREE run instead earns a small sum and sends no level event.
      gold_ = 0;
      AnalyticsScript::Send(mode == Mode::MOUNTAIN_LEVELS ? "level_fail_m" : "level_fail",
                            {{"level_index", levelIndex()}});
    } else {
      gold_ = random.range(20, 50);
    }
    if (winImage) winImage->setShown(false);
  }
  if (goldReward) goldReward->text = std::to_string(gold_);
  if (timeText) {
    // HudMenuManager::GameOver calls LevelRuns::levelEnded before it shows this screen, so the
    // times are asked for only after the run has been closed. The label is hidden in modes without
    // numbered levels and when there are no times.
    const std::optional<LevelRuns::EndTimes> end = LevelRuns::lastEnd();
    const bool numbered = mode == Mode::LEVEL || mode == Mode::MOUNTAIN_LEVELS;
    timeText->object().setShown(numbered && end);
    if (numbered && end) timeText->text = TimeLine(end->seconds, end->best, end->newBest);
  }
  if (Minimap* map = engine().findObjectOfType<Minimap>(true); map && map->root) map->root->setShown(false);

  // Without a profile the screen is already complete; the frontier, the skip offer, the payment
  // and the save are all left out.
  if (!PlayerDataController::Instance) return;
  PlayerDataSerializeable& p = PlayerDataController::Instance->playerData;
  if (mode == Mode::LEVEL || mode == Mode::MOUNTAIN_LEVELS) {
    const bool city = mode == Mode::LEVEL;
    // References, so that the increments below change the profile itself. City and mountain levels
    // each have their own frontier and marker.
    std::int32_t& frontier = city ? p.LastUnlockedLevel : p.LastUnlockedMountainLevel;
    std::int32_t& marker = city ? p.currentSelectLevel : p.currentSelectMountainLevel;
    // Only a win on the frontier level opens the next one. With the frontier at 5, winning level 5
    // moves both values on by one, while winning level 3 again moves just the marker.
    if (MConstants::CurrentLevelNumber == frontier && won) {
      ++frontier;
      ++marker;
      // The marker is tested after its increment: going from 5 to 6 asks for a rating, going from
      // 6 to 7 does not. Replayed levels do not ask.
      if (!p.isRateUSDone && marker % 3 == 0 && RateUsUI) RateUsUI->setShown(true);
    } else if (won) {
      ++marker;
    }
  }
  if (skipButton) {
    // Exactly 4000 gold is enough. The result is applied either way, so a button left visible
    // earlier is hidden again when the offer does not hold.
    const bool offer = mode == Mode::LEVEL && p.PlayerGold >= kSkipPrice && !won &&
                       (MConstants::CurrentLevelNumber == p.LastUnlockedLevel ||
                        MConstants::CurrentLevelNumber == p.LastUnlockedMountainLevel);
    skipButton->setShown(offer);
  }
  p.PlayerGold += gold_;
  p.PlayerCash += cash_;
  p.xpoints += xp_;
  // Saving comes last so that the new frontier and the rewards are stored together.
  PlayerDataController::Instance->Save();
}

// The second half of the delayed start in onEnable: once the advertisement has been requested, the
// notice gives way to the menu that was held back.
void GameOverMenuManager::ShowAd() {
  if (AdsManager::instance) AdsManager::instance->ShowPlacementAd();
  if (ViewAdvertisment) ViewAdvertisment->setShown(false);
  if (GameOverMenu) GameOverMenu->setShown(true);
}

void GameOverMenuManager::showLoading() {
  if (HudMenuManager::instance && HudMenuManager::instance->loading) HudMenuManager::instance->loading->setShown(true);
}

// CurrentLevelNumber is left as it is, so the scene and the start event both refer to the level
// just played.
void GameOverMenuManager::Retry() {
  showLoading();
  if (auto scene = RetryScene()) {
    engine().loadScene(*scene);
  } else {
    engine().log().warning("retry: the profile's environment has no scene; nothing is loaded");
  }
  AnalyticsScript::Send(MConstants::CurrentGameMode == Mode::MOUNTAIN_LEVELS ? "level_start_m" : "level_start",
                        {{"level_index", levelIndex()}});
}

// Unlike NextLevel this sets no destination flag before returning to the menu scene.
void GameOverMenuManager::Continue() {
  showLoading();
  engine().loadScene("UIScene");
  AnalyticsScript::Send("GameOverExit");
}

// Does not start a level itself: it returns to UIScene with flags set for the menu. The mode
// chooses between the campaign and mountain flags; other modes set neither.
void GameOverMenuManager::NextLevel() {
  showLoading();
  const Mode mode = MConstants::CurrentGameMode;
  if (mode == Mode::LEVEL) MainMenuManager::isGoToCampaign = true;
  if (mode == Mode::MOUNTAIN_LEVELS) MainMenuManager::isGoToMountain = true;
  MainMenuManager::isGoToGrage = true;
  // From level 15 on the mode screen is asked for in place of the garage; level 14 still takes the
  // garage path.
  if (MConstants::CurrentLevelNumber > 14) {
    MainMenuManager::isGoToGrage = false;
    MainMenuManager::isModeScreen = true;
  }
  engine().loadScene("UIScene");
}

void GameOverMenuManager::skipButtonClick() {
  if (SkipUI) SkipUI->setShown(true);
}

void GameOverMenuManager::skipLevelNoClick() {
  if (SkipUI) SkipUI->setShown(false);
}

// Relies on onEnable having shown skipButton only to a player with enough gold, since the balance
// is not tested again here. A balance of 5000 becomes 1000.
void GameOverMenuManager::skipLevelYesClick() {
  if (SkipUI) SkipUI->setShown(false);
  if (PlayerDataController::Instance) {
    PlayerDataSerializeable& p = PlayerDataController::Instance->playerData;
    p.PlayerGold -= kSkipPrice;
    if (MConstants::CurrentGameMode == Mode::LEVEL) {
      ++p.LastUnlockedLevel;
      ++p.currentSelectLevel;
      // The level to play next follows the marker, not the frontier, so it must be read after the
      // increment.
      MConstants::CurrentLevelNumber = p.currentSelectLevel;
    } else if (MConstants::CurrentGameMode == Mode::MOUNTAIN_LEVELS) {
      ++p.LastUnlockedMountainLevel;
      ++p.currentSelectMountainLevel;
      MConstants::CurrentLevelNumber = p.currentSelectMountainLevel;
    }
    // The payment and the opened level are saved before the scene is replaced.
    PlayerDataController::Instance->Save();
  }
  showLoading();
  MainMenuManager::isGoToGrage = true;
  engine().loadScene("UIScene");
}

// Setting isRateUSDone is what keeps onEnable from asking again; opening the page does not report
// back whether a rating was given.
void GameOverMenuManager::RateUSURL() {
  if (RateUsUI) RateUsUI->setShown(false);
  if (PlayerDataController::Instance) PlayerDataController::Instance->playerData.isRateUSDone = true;
  engine().openUrl(MConstants::RATE_US);
}

void GameOverMenuManager::NeverShoRateUS() {
  if (RateUsUI) RateUsUI->setShown(false);
  if (PlayerDataController::Instance) PlayerDataController::Instance->playerData.isRateUSDone = true;
}

// Leaves isRateUSDone alone, so the question can return at a later multiple of three.
void GameOverMenuManager::closeRateUs() {
  if (RateUsUI) RateUsUI->setShown(false);
}

}  // namespace qm
