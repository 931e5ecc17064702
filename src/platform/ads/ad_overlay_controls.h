#pragma once
// The buttons of the full-screen ad overlay call these (close an interstitial,
// skip a video); the ad simulator builds the overlay with this component on its
// root.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class AdOverlayControls : public Component {
  QM_COMPONENT(AdOverlayControls, Component)

 public:
  void Close();
  void Skip();
};

}  // namespace qm
