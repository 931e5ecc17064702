#pragma once
// The level grid of the campaign and mountain modes. So far: the unlock that a
// rewarded video watched to the end pays (through the ad manager); the grid, its
// buttons and the level start come with the front end.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"

namespace qm {

class LevelSelectionMenuManager : public Component {
  QM_COMPONENT(LevelSelectionMenuManager, Component)

 public:
  static inline Ref<LevelSelectionMenuManager> Instance;

  // Raises the frontier of the current mode by one (LastUnlockedLevel in LEVEL,
  // LastUnlockedMountainLevel otherwise) with its selected level, saves the
  // profile and selects the new level. Nothing without a profile owner.
  virtual void UnlockLevel();

  void onCreate() override { Instance = Ref<LevelSelectionMenuManager>(this); }
  void onDestroy() override {
    if (Instance == this) Instance.reset();
  }
};

}  // namespace qm
