/*
 * Waits, then swaps tempDustbin for dustbin and sets the shared flag that lets GarbageCollector
 * move the arm.
 */
#include "missions/GarbageStart.h"

#include "session/MConstants.h"

namespace qm {

void GarbageStart::reflect(TypeBuilder<GarbageStart>& t) {
  t.field("dustbin", &GarbageStart::dustbin)
      .field("tempDustbin", &GarbageStart::tempDustbin)
      .field("truck", &GarbageStart::truck);
}

void GarbageStart::onUpdate(float dt) {
  if (lerp <= 1.5f) {
    lerp += dt / duration;  // 1.5 / (1 / 1.5): the wait lasts 2.25 s
    return;
  }
  // Keeps the swap to one time; a flag already set elsewhere skips it too.
  if (MConstants::startGarbagePick) return;
  MConstants::startGarbagePick = true;
  if (tempDustbin) tempDustbin->setShown(false);
  if (dustbin) dustbin->setShown(true);
}

}  // namespace qm
