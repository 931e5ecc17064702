/*
 * Makes the list known to reflection under its scene data name.
 */
#include "monetisation/CrossPromotionData.h"

namespace qm {

void CrossPromotionData::reflect(TypeBuilder<CrossPromotionData>& t) {
  t.field("adsData", &CrossPromotionData::adsData);
}

}  // namespace qm
