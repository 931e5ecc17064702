/*
 * Keeps the player's lap label and runs the finish volume. FinishPointMechanism sets and clears
 * isValidFinishLineCrossing and calls IncreamentRoundLaps; the volume reads the same flag. With
 * the flag set, PlayerCollider starts the finish; with it clear, PlayerTrigger records a loss and
 * ends the level, after the explosion if there is a rig.
 */
#include "missions/FinishLineController.h"

#include "level/HudMenuManager.h"
#include "level/LevelsManager.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"

namespace qm {

namespace {

// The scene's explosion rig, found by its registered name.
Component* findExplosionRig(const Engine& engine) {
  for (Component* c : engine.findObjectsOfType<Component>()) {
    // Matches the exact type name and takes the first hit, so renaming the rig's type would end
    // the level without an explosion.
    if (c->type().name == "ExplosionController") return c;
  }
  return nullptr;
}

void endLevel() {
  if (HudMenuManager::instance) HudMenuManager::instance->GameOver();
}
}  // namespace

void FinishLineController::reflect(TypeBuilder<FinishLineController>& t) {
  t.field("isValidFinishLineCrossing", &FinishLineController::isValidFinishLineCrossing)
      .field("currentRountLaps", &FinishLineController::currentRountLaps)
      .field("cylinder", &FinishLineController::cylinder)
      .field("enterTime", &FinishLineController::enterTime)
      .op("IncreamentRoundLaps", &FinishLineController::IncreamentRoundLaps)
      .op("gameOver", &FinishLineController::gameOver);
}

void FinishLineController::IncreamentRoundLaps() {
  ++currentRountLaps;
  // With 3 laps in the level, the first call turns 0 into 1 and shows "1/3 Lap"; without a
  // LevelsManager the total reads 0.
  const std::int32_t laps = LevelsManager::instance ? LevelsManager::instance->currentLevelsNumbersOfLaps : 0;
  if (HudMenuManager* hud = HudMenuManager::instance.get()) {
    for (auto& label : hud->lapText) {
      if (label) label->text = std::to_string(currentRountLaps) + "/" + std::to_string(laps) + " Lap";
    }
    hud->LapComplete();
  }
}

void FinishLineController::gameOver() { endLevel(); }

void FinishLineController::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("PlayerCollider") && isValidFinishLineCrossing) {
    // onTriggerStay measures the stay from this moment.
    enterTime = static_cast<float>(engine().time());
    if (HudMenuManager::instance && HudMenuManager::instance->parkingProgress)
      HudMenuManager::instance->parkingProgress->setShown(true);
    MConstants::isGameOver = true;
  } else if (other.object().compareTag("PlayerTrigger") && !isValidFinishLineCrossing) {
    MConstants::isPlayerWin = false;
    MConstants::isPassengerMissed = false;
    if (Component* rig = findExplosionRig(engine())) {
      if (const OpInfo* explode = rig->type().op("Explode")) {
        NoReferenceContext ctx;
        explode->call(*rig, {}, ctx);
      }
      // The delay leaves the explosion 5 s on screen; without a rig the level ends at once.
      invoke("gameOver", 5.0);
    } else {
      endLevel();
    }
  }
}

void FinishLineController::onTriggerStay(Collider& other) {
  if (!other.object().compareTag("PlayerCollider")) return;
  // After an entry at 10 s the cylinder goes at the first stay call past 12 s, provided the flag
  // is still set.
  if (static_cast<float>(engine().time()) - enterTime > 2.0f && isValidFinishLineCrossing && cylinder)
    cylinder->setShown(false);
}

}  // namespace qm
