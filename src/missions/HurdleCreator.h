#pragma once

#include "platform/core/component.h"

namespace qm {

// Places a copy of a vehicle or obstacle template where it stands.
class HurdleCreator : public Component {
  QM_COMPONENT(HurdleCreator, Component)

  Ref<SceneObject> eneyVehicle;

  void onStart() override;
};

}  // namespace qm
