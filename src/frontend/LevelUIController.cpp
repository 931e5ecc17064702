/*
 * Draws one level button from the profile and passes its tap to the level grid. onEnable writes
 * the number and calls RefreshState, which takes the frontier and selection of the current game
 * mode, lets StateFor turn them into a state and sets the images and the button from it. The state
 * is not stored, so RefreshState has to run again after the profile or the mode changes.
 */
#include "frontend/LevelUIController.h"

#include "frontend/LevelSelectionMenuManager.h"
#include "frontend/MenuProfile.h"
#include "platform/ui/image.h"
#include "session/MConstants.h"

namespace qm {

void LevelUIController::reflect(TypeBuilder<LevelUIController>& t) {
  t.field("levelID", &LevelUIController::levelID)
      .field("currentImage", &LevelUIController::currentImage)
      .field("freeLockedImage", &LevelUIController::freeLockedImage)
      .field("lockImage", &LevelUIController::lockImage)
      .field("levelButton", &LevelUIController::levelButton)
      .field("levelNoText", &LevelUIController::levelNoText)
      .op("RefreshState", &LevelUIController::RefreshState)
      .op("Click", &LevelUIController::Click);
}

// With last 5 and selected 3, level 3 is Current, 4 Unlocked, 6 Unlockable and 7 Locked. A
// selection beyond the frontier makes no level Current.
LevelUIController::State LevelUIController::StateFor(std::int32_t id, std::int32_t last, std::int32_t selected) {
  if (id <= last) return id == selected ? State::Current : State::Unlocked;
  if (id == last + 1) return State::Unlockable;
  return State::Locked;
}

void LevelUIController::onEnable() {
  playerData = menuProfile();
  if (levelNoText) levelNoText->text = std::to_string(levelID);
  RefreshState();
}

void LevelUIController::RefreshState() {
  const PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  if ((!currentImage || !freeLockedImage || !lockImage || !levelButton) && !reported_) {
    reported_ = true;
    engine().log().error(describeComponent(*this) +
                         ": a level button needs currentImage, freeLockedImage, lockImage and levelButton; "
                         "the missing ones are skipped");
  }
  const bool city = MConstants::CurrentGameMode == MConstants::GAME_MODES::LEVEL;
  const State s = StateFor(levelID, city ? p->LastUnlockedLevel : p->LastUnlockedMountainLevel,
                           city ? p->currentSelectLevel : p->currentSelectMountainLevel);
  auto show = [](const Ref<SceneObject>& o, bool on) {
    if (o) o->setShown(on);
  };
  Image* background = levelButton ? levelButton->object().getComponent<Image>() : nullptr;
  show(freeLockedImage, s == State::Unlockable);
  show(lockImage, s == State::Locked);
  show(currentImage, s == State::Current);
  // Current hides the button's own picture in favour of currentImage; the two states above the
  // frontier leave it as it was.
  if (background && (s == State::Current || s == State::Unlocked)) background->setEnabled(s == State::Unlocked);
  // An Unlockable button stays tappable, so that its tap can reach onLevelClick.
  if (levelButton) levelButton->interactable = s != State::Locked;
}

void LevelUIController::Click() {
  if (LevelSelectionMenuManager::Instance) {
    LevelSelectionMenuManager::Instance->onLevelClick(*this);
  } else {
    engine().log().error(describeComponent(*this) + ": there is no level selection to take the tap");
  }
}

}  // namespace qm
