/*
 * Writes the load to the HUD as text and bar; nothing here polls the amount, so ShowLoad must
 * follow each change.
 */
#include "missions/GarbageAmount.h"

#include "session/MConstants.h"

namespace qm {

void GarbageAmount::reflect(TypeBuilder<GarbageAmount>& t) {
  t.field("garbageAmount", &GarbageAmount::garbageAmount)
      .field("filler", &GarbageAmount::filler)
      .field("garbage", &GarbageAmount::garbage)
      .op("ShowLoad", &GarbageAmount::ShowLoad);
}

void GarbageAmount::ShowLoad() {
  if (garbageAmount) garbageAmount->text = std::to_string(MConstants::GARBAGE_AMOUNT) + " KG";
  if (filler) {
    // The casts keep the fraction: 500 of 2000 fills 0.25, not 0.
    filler->setFillAmount(static_cast<float>(MConstants::GARBAGE_AMOUNT) /
                          static_cast<float>(MConstants::GARBAGE_TOTAL));
  }
}

}  // namespace qm
