/*
 * Hides the fuel pickup on entry and brings it back through a delayed ReActive.
 */
#include "missions/FuelTrigger.h"

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

void FuelTrigger::reflect(TypeBuilder<FuelTrigger>& t) {
  t.field("FuelPoint", &FuelTrigger::FuelPoint).op("ReActive", &FuelTrigger::ReActive);
}

void FuelTrigger::onTriggerEnter(Collider&) {
  if (FuelPoint) FuelPoint->setShown(false);
  // Each entry asks for a return, even while the pickup is hidden.
  invoke("ReActive", kReturnSeconds);
}

void FuelTrigger::ReActive() {
  if (FuelPoint) FuelPoint->setShown(true);
}

}  // namespace qm
