#pragma once
// A promotion button: shows a random game of the cross-promotion catalogue (its
// wide picture when `RectangleIcon` is set, else its square icon); a click opens
// the game's store page and, 2 s of game time later, shows another random game.
// With an empty catalogue (or, for a wide button, no game with a wide picture)
// the icon is hidden and a click does nothing.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

#include <cstdint>
#include <string>

namespace qm {

class PromoButton : public Component {
  QM_COMPONENT(PromoButton, Component)

 public:
  Ref<Image> myIconImage;
  std::string bundleID;  // the game chosen
  Ref<Button> button;    // taken from the own object when it starts
  std::int32_t randomIndex = 0;
  bool RectangleIcon = false;

  void Setup();
  void OnButtonClick();

  void onStart() override;
  void onEnable() override { Setup(); }
};

}  // namespace qm
