#pragma once

#include "platform/core/component.h"

namespace qm {

// Copies `clone` to the position of `transformPos`, under `parent`.
class CreateCheckPoint : public Component {
 public:
  Ref<SceneObject> parent;
  Ref<SceneObject> clone;
  Ref<SceneObject> transformPos;

  void createObject();

  static void reflect(TypeBuilder<CreateCheckPoint>& t) {
    t.field("parent", &CreateCheckPoint::parent)
        .field("clone", &CreateCheckPoint::clone)
        .field("transformPos", &CreateCheckPoint::transformPos)
        .op("createObject", &CreateCheckPoint::createObject);
  }
};

}  // namespace qm
