/*
 * Registers the empty stopAnim so that it stays callable by name.
 */
#include "missions/CoinCollector.h"

#include "platform/core/reflection.h"

namespace qm {

void CoinCollector::reflect(TypeBuilder<CoinCollector>& t) { t.op("stopAnim", &CoinCollector::stopAnim); }

}  // namespace qm
