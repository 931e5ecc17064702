/*
 * Counts laps for the player and the AI cars, sorted by collider tag. For the player, the checker
 * sets a flag on FinishLineController and the lap line uses it up, so the two must be passed in
 * turn. LevelsManager holds the shared race state: AI cars that finish raise a counter, and the
 * player's place is worked out from it.
 */
#include "missions/FinishPointMechanism.h"

#include "level/LevelsManager.h"
#include "missions/FinishLineController.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/ai_opponent.h"
#include "session/MConstants.h"

namespace qm {

namespace {

constexpr std::int32_t kPodiumPlaces = 3;  // finishing places that win a race

}  // namespace

void FinishPointMechanism::reflect(TypeBuilder<FinishPointMechanism>& t) {
  t.field("isfinishLineCorectChecker", &FinishPointMechanism::isfinishLineCorectChecker)
      .field("hurdle", &FinishPointMechanism::hurdle);
}

void FinishPointMechanism::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("PlayerCollider")) {
    playerCrossed();
  } else if (other.object().compareTag("AICarCollider") && !isfinishLineCorectChecker) {
    // AI cars are counted at the lap line alone and need no checker.
    aiCarCrossed(other);
  }
}

void FinishPointMechanism::playerCrossed() {
  FinishLineController* line = FinishLineController::instance.get();
  if (!line) {
    engine().log().error(describeComponent(*this) + ": the scene has no FinishLineController");
    return;
  }
  if (isfinishLineCorectChecker) {
    line->isValidFinishLineCrossing = true;
    if (hurdle) hurdle->setShown(false);
    return;
  }
  if (!line->isValidFinishLineCrossing) return;  // driving back over the line counts nothing
  // Used up at once, so a further entry counts nothing until the checker is passed again.
  line->isValidFinishLineCrossing = false;
  line->IncreamentRoundLaps();
  LevelsManager* levels = LevelsManager::instance.get();
  if (!levels) return;
  ++levels->PlayerLaps;
  // The count must go past the limit: with 3 laps set, the race ends when PlayerLaps becomes 4.
  if (levels->PlayerLaps > levels->currentLevelsNumbersOfLaps) {
    // Two AI cars home first give place 3, still a win; three give place 4, a loss.
    levels->PlayerPosition = levels->totalVehicleReachedBeforePlayer + 1;
    levels->endTime = static_cast<float>(engine().time());
    // The race is judged here: a place on the podium wins. Without this the level
    // end would show whatever outcome the previous level left behind.
    MConstants::isPlayerWin = levels->PlayerPosition <= kPodiumPlaces;
    MConstants::isPassengerMissed = false;
    MConstants::isTimeOver = false;
    line->gameOver();
  }
}

void FinishPointMechanism::aiCarCrossed(Collider& other) {
  // The collider may sit on a child of the car, so the component is searched for upwards.
  auto* car = other.object().getComponentInParent<AIOpponent>();
  if (!car) return;
  ++car->laps;
  LevelsManager* levels = LevelsManager::instance.get();
  if (levels && car->laps > levels->currentLevelsNumbersOfLaps) {
    ++levels->totalVehicleReachedBeforePlayer;
    car->brakeToStop = true;
    car->finishTime = static_cast<float>(engine().time());
  }
}

}  // namespace qm
