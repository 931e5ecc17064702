/*
 * Lists the fields that scene data fills in for the default promotion list and its entries; the
 * code holds no other logic.
 */
#include "monetisation/PromoData.h"

#include "platform/core/scene_object.h"

namespace qm {

void PromoDataScript::reflect(TypeBuilder<PromoDataScript>& t) {
  t.field("Id", &PromoDataScript::Id)
      .field("gameLink", &PromoDataScript::gameLink)
      .field("isPromoClicked", &PromoDataScript::isPromoClicked);
}

void PromoData::reflect(TypeBuilder<PromoData>& t) { t.field("PromoListList", &PromoData::PromoListList); }

}  // namespace qm
