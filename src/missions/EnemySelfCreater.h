#pragma once

#include "platform/core/component.h"

#include <vector>

namespace qm {

class WaypointRoute;

// Places one of its AI vehicle templates, drawn at random, 1 unit above itself and
// sends it along its route.
class EnemySelfCreater : public Component {
  QM_COMPONENT(EnemySelfCreater, Component)

  std::vector<Ref<SceneObject>> eneyVehicle;  // each with the kit's AIDriver
  Ref<WaypointRoute> waypointsContainer;

  void onStart() override;
};

}  // namespace qm
