/*
 * Shows either hint and takes both down through one delayed HideText. Showing one does not hide
 * the other, so both can be up together.
 */
#include "missions/GarbageInfo.h"

namespace qm {

void GarbageInfo::reflect(TypeBuilder<GarbageInfo>& t) {
  t.field("pickGarbageText", &GarbageInfo::pickGarbageText)
      .field("throwGarbageText", &GarbageInfo::throwGarbageText)
      .op("ShowPickGarbageText", &GarbageInfo::ShowPickGarbageText)
      .op("ShowThrowGarbageText", &GarbageInfo::ShowThrowGarbageText)
      .op("HideText", &GarbageInfo::HideText);
}

void GarbageInfo::ShowPickGarbageText() {
  if (pickGarbageText) pickGarbageText->setShown(true);
  invoke("HideText", 3.0);
}

void GarbageInfo::ShowThrowGarbageText() {
  if (throwGarbageText) throwGarbageText->setShown(true);
  invoke("HideText", 3.0);
}

void GarbageInfo::HideText() {
  // Both go because the delayed call does not know which hint asked for it.
  if (pickGarbageText) pickGarbageText->setShown(false);
  if (throwGarbageText) throwGarbageText->setShown(false);
}

}  // namespace qm
