#pragma once
// The promotion list as Promodata.Gd holds it: PromoDataSrialized with its
// PromoDataSerializeableScript entries, one per promoted game.

#include "platform/save/record.h"
#include "session/PlayerDataSerializeable.h"

#include <cstdint>

namespace qm {

struct PromoDataSerializeableScript {
  std::int32_t Id = 0;            // 1-based; picks the icon picture
  nrbf::NullableString gameLink;  // the address opened on a click
  bool isPromoClicked = false;

  bool operator==(const PromoDataSerializeableScript&) const = default;
  static const nrbf::RecordType<PromoDataSerializeableScript>& recordType();
};

struct PromoDataSrialized {
  // May hold null entries, as the runtime's list does; drawing one hides the icon.
  nrbf::RecordList<PromoDataSerializeableScript> PromoListList;

  bool operator==(const PromoDataSrialized&) const = default;
  static const nrbf::RecordType<PromoDataSrialized>& recordType();
};

}  // namespace qm
