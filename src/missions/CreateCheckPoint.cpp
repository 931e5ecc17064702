#include "missions/CreateCheckPoint.h"

namespace qm {

void CreateCheckPoint::createObject() {
  if (!clone) return;
  SceneObject& copy = engine().instantiate(*clone, parent.get());
  if (transformPos) copy.setPosition(transformPos->position());
}

}  // namespace qm
