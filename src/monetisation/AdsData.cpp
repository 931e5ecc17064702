/*
 * Registers the six text members of a catalogue entry under their own names, so they can be
 * reached through reflection.
 */
#include "monetisation/AdsData.h"

namespace qm {

void AdsData::reflect(TypeBuilder<AdsData>& t) {
  t.field("Name", &AdsData::Name)
      .field("Icon", &AdsData::Icon)
      .field("RectangleIcon", &AdsData::RectangleIcon)
      .field("BundleId", &AdsData::BundleId)
      .field("PunchLine", &AdsData::PunchLine)
      .field("Rating", &AdsData::Rating);
}

}  // namespace qm
