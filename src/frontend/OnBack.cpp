/*
 * Polls for the Escape press in onUpdate, so quitting depends on this component receiving updates.
 */
#include "frontend/OnBack.h"

#include "platform/core/engine.h"

namespace qm {

void OnBack::reflect(TypeBuilder<OnBack>& t) { t.field("back", &OnBack::back); }

void OnBack::onEnable() {
  if (back) back->setShown(false);
}

void OnBack::onUpdate(float) {
  if (engine().input().wentDown(Key::Escape)) engine().quit();
}

}  // namespace qm
