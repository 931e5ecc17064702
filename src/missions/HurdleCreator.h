#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <string>
#include <vector>

namespace qm {

// Places a copy of a vehicle or obstacle template where it stands.
class HurdleCreator : public Component {
 public:
  Ref<SceneObject> eneyVehicle;

  void onStart() override;

  static void reflect(TypeBuilder<HurdleCreator>& t);
};

}  // namespace qm
