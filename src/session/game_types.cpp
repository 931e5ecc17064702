#include "session/game_types.h"

#include "level/DepotDemo.h"
#include "monetisation/AnalyticsScript.h"
#include "platform/core/reflection.h"
#include "session/MConstants.h"

namespace qm {

void registerGameTypes() {
  MConstants::Register();
  Registry& r = Registry::global();
  r.add<DepotDemo>("DepotDemo");
  r.add<AnalyticsScript>("AnalyticsScript");
}

}  // namespace qm
