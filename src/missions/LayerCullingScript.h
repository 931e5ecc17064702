#pragma once

#include "platform/core/component.h"

namespace qm {

// Gives the camera on its object the game's draw distances: layer 9 at 100,
// layer 14 at 150, every other layer at the far plane.
class LayerCullingScript : public Component {
  QM_COMPONENT(LayerCullingScript, Component)

  void onStart() override;
};

}  // namespace qm
