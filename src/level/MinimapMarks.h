#pragma once
// Keeps the minimap's marks up to date: the place to reach next (the checkpoint or
// stop the route arrow points at, or in truck parking the next bay) and the way
// ahead along the level's checkpoint route. It only writes the minimap's marks.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class Minimap;

class MinimapMarks : public Component {
  QM_COMPONENT(MinimapMarks, Component)

  Ref<Minimap> miniMap;  // none: the scene's minimap
  // How many route points past the target the line shows.
  static constexpr std::size_t kPointsAhead = 6;

  void onLateUpdate(float dt) override;
};

}  // namespace qm
