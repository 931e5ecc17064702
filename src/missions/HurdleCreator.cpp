/*
 * Copies the template once, at start, using this object's own position and rotation; if no
 * template is set, nothing is placed.
 */
#include "missions/HurdleCreator.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

void HurdleCreator::reflect(TypeBuilder<HurdleCreator>& t) { t.field("eneyVehicle", &HurdleCreator::eneyVehicle); }

void HurdleCreator::onStart() {
  if (eneyVehicle) engine().instantiate(*eneyVehicle, object().position(), object().rotation());
}

}  // namespace qm
