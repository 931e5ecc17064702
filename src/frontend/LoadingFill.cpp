/*
 * Adds dt to the bar's fill on each update: half a second adds 0.5.
 */
#include "frontend/LoadingFill.h"

namespace qm {

void LoadingFill::reflect(TypeBuilder<LoadingFill>& t) { t.field("fillSprite", &LoadingFill::fillSprite); }

void LoadingFill::onUpdate(float dt) {
  if (fillSprite) fillSprite->setFillAmount(fillSprite->fillAmount() + dt);
}

}  // namespace qm
