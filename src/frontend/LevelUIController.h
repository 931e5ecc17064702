#pragma once
// One button of the level grid: its number, and its state drawn from the profile
// (current, unlocked, unlockable by a rewarded video, locked).

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

#include <cstdint>

namespace qm {

struct PlayerDataSerializeable;

class LevelUIController : public Component {
  QM_COMPONENT(LevelUIController, Component)

 public:
  std::int32_t levelID = 1;
  Ref<SceneObject> currentImage, freeLockedImage, lockImage;
  Ref<Button> levelButton;
  Ref<Text> levelNoText;
  PlayerDataSerializeable* playerData = nullptr;

  enum class State { Current, Unlocked, Unlockable, Locked };
  // The state of level `levelID` with that frontier and selection.
  static State StateFor(std::int32_t levelID, std::int32_t last, std::int32_t selected);

  void RefreshState();
  // The button's tap: hands this button to the level grid.
  void Click();

  void onEnable() override;

 private:
  bool reported_ = false;
};

}  // namespace qm
