// libFuzzer target for the save-file reader (scripts/fuzz.sh builds it with clang
// and runs it over tests/fuzz/corpus). Every input either fails with a
// FormatError or maps onto a profile or a promotion list; what maps writes out a
// stream that reads back and writes out again to the same bytes. Anything else
// (a crash, a sanitizer finding, another exception, a hang, a leak) is a finding.

#include "monetisation/PromoDataSrialized.h"
#include "platform/save/nrbf.h"
#include "platform/save/record.h"
#include "session/PlayerDataSerializeable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

template <class T>
void roundTrip(std::span<const std::uint8_t> bytes) {
  const auto& type = T::recordType();
  T record;
  try {
    record = qm::nrbf::decode(bytes, type);
  } catch (const qm::nrbf::FormatError&) {
    return;
  }
  const std::vector<std::uint8_t> written = qm::nrbf::encode(type, record);
  const T back = qm::nrbf::decode(written, type);
  if (qm::nrbf::encode(type, back) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  roundTrip<qm::PlayerDataSerializeable>(bytes);
  roundTrip<qm::PromoDataSrialized>(bytes);
  return 0;
}
