/*
 * Publishes the owner of the promotion list and converts the template's default components into
 * records that can be saved. Loading and saving themselves come from RecordFileOwner.
 */
#include "monetisation/PromoDataController.h"

#include "monetisation/PromoData.h"
#include "platform/core/engine.h"

namespace qm {

void PromoDataController::reflect(TypeBuilder<PromoDataController>& t) {
  t.field("defaultPlayerDataObject", &PromoDataController::defaultPlayerDataObject)
      .field("fileName", &PromoDataController::fileName)
      .op("Load", &PromoDataController::Load)
      .op("Save", &PromoDataController::Save)
      .op("LoadSaveDeafultData", &PromoDataController::LoadSaveDeafultData);
}

void PromoDataController::onCreate() {
  Instance = Ref<PromoDataController>(this);
  becomeOwner();
}

PromoDataSrialized PromoDataController::fromDefaults(const PromoData& defaults) const {
  PromoDataSrialized fresh;
  for (std::size_t i = 0; i < defaults.PromoListList.size(); ++i) {
    const Ref<PromoDataScript>& d = defaults.PromoListList[i];
    // A missing default stops the conversion instead of being skipped; the index in the message
    // counts from 0.
    if (!d) throw DataError("PromoData.PromoListList entry " + std::to_string(i) + " is empty");
    // The values are copied, so a later click marks the record and not the template.
    fresh.PromoListList.add(PromoDataSerializeableScript{d->Id, d->gameLink, d->isPromoClicked});
  }
  return fresh;
}

}  // namespace qm
