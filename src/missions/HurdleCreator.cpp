#include "missions/HurdleCreator.h"

namespace qm {

void HurdleCreator::reflect(TypeBuilder<HurdleCreator>& t) { t.field("eneyVehicle", &HurdleCreator::eneyVehicle); }

void HurdleCreator::onStart() {
  if (eneyVehicle) engine().instantiate(*eneyVehicle, object().position(), object().rotation());
}

}  // namespace qm
