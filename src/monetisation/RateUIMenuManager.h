#pragma once
// The two-page rating prompt: the first page asks whether the player enjoys the
// game, the second asks for a store rating. Rating or refusing for good sets the
// profile's isRateUSDone (saved with the next profile save); closing only hides
// the prompt, so it may be offered again. Its host decides when it shows.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class RateUIMenuManager : public Component {
  QM_COMPONENT(RateUIMenuManager, Component)

 public:
  Ref<SceneObject> UI1;  // "do you enjoy the game?"
  Ref<SceneObject> UI2;  // "rate us in the store"

  void enjoyingGame();
  void closeRateUs();
  void RateUSURL();
  void NeverShoRateUS();

  void onEnable() override;

 private:
  void markDone();
};

}  // namespace qm
