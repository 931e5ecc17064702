/*
 * Describes the promotion list and its entries to the record library. Each description is built on
 * first use and then shared.
 */
#include "monetisation/PromoDataSrialized.h"

namespace qm {

const nrbf::RecordType<PromoDataSerializeableScript>& PromoDataSerializeableScript::recordType() {
  using S = PromoDataSerializeableScript;
  // These names are given separately from the C++ members, so renaming a member should leave the
  // strings as they are.
  static const auto type = nrbf::RecordType<S>("PromoDataSerializeableScript", kRecordLibrary)
                               .field("Id", &S::Id)
                               .field("gameLink", &S::gameLink)
                               .field("isPromoClicked", &S::isPromoClicked);
  return type;
}

const nrbf::RecordType<PromoDataSrialized>& PromoDataSrialized::recordType() {
  static const auto type =
      nrbf::RecordType<PromoDataSrialized>("PromoDataSrialized", kRecordLibrary)
          .field("PromoListList", &PromoDataSrialized::PromoListList, PromoDataSerializeableScript::recordType(),
                 nrbf::NullEntries::Kept);
  // The list's description includes the entry's, which is therefore built first.
  return type;
}

}  // namespace qm
