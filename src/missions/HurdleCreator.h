#pragma once

#include "platform/core/component.h"

namespace qm {

// Places a copy of a vehicle or obstacle template where it stands.
class HurdleCreator : public Component {
 public:
  Ref<SceneObject> eneyVehicle;

  void onStart() override;

  static void reflect(TypeBuilder<HurdleCreator>& t);
};

}  // namespace qm
