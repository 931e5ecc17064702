/*
 * Registers the text members of a promoted game by name; CrossPromotion::Setup copies them into
 * its panel.
 */
#include "monetisation/AdsList.h"

namespace qm {

void AdsList::reflect(TypeBuilder<AdsList>& t) {
  t.field("Name", &AdsList::Name)
      .field("Icon", &AdsList::Icon)
      .field("RectangleIcon", &AdsList::RectangleIcon)
      .field("BundleId", &AdsList::BundleId)
      .field("PunchLine", &AdsList::PunchLine)
      .field("Rating", &AdsList::Rating);
}

}  // namespace qm
