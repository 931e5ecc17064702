/*
 * Copies a template on request, placing the copy under the parent first and moving it afterwards.
 */
#include "missions/CreateCheckPoint.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

void CreateCheckPoint::reflect(TypeBuilder<CreateCheckPoint>& t) {
  t.field("parent", &CreateCheckPoint::parent)
      .field("clone", &CreateCheckPoint::clone)
      .field("transformPos", &CreateCheckPoint::transformPos)
      .op("createObject", &CreateCheckPoint::createObject);
}

void CreateCheckPoint::createObject() {
  if (!clone) return;
  SceneObject& copy = engine().instantiate(*clone, parent.get());
  // Only the position is taken over, not the rotation; without transformPos the copy stays where
  // instantiate put it.
  if (transformPos) copy.setPosition(transformPos->position());
}

}  // namespace qm
