/*
 * Fills in one environment's price and hides its lock overlay each time the button is enabled.
 */
#include "frontend/EnvironmentLockController.h"

#include "frontend/MenuProfile.h"

namespace qm {

void EnvironmentLockController::reflect(TypeBuilder<EnvironmentLockController>& t) {
  t.field("EnvironmentId", &EnvironmentLockController::EnvironmentId)
      .field("lockOverLay", &EnvironmentLockController::lockOverLay)
      .field("priceText", &EnvironmentLockController::priceText);
}

void EnvironmentLockController::onEnable() {
  PlayerDataSerializeable* p = menuProfile();
  if (!p) return;
  if (const PlayerEnvironment* e = profileEnvironment(*p, EnvironmentId, *this); e && priceText)
    priceText->text = std::to_string(e->UnlockPrice);
  // Nothing here shows the overlay again, so it must start out shown; an id found in no entry
  // leaves it as it is.
  for (const PlayerEnvironment& e : p->envioronmentList) {
    if (e.ID == EnvironmentId && !e.isLocked && lockOverLay) lockOverLay->setShown(false);
  }
}

}  // namespace qm
