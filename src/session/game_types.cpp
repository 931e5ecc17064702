#include "session/game_types.h"

#include "level/DepotDemo.h"
#include "platform/core/reflection.h"
#include "session/MConstants.h"

namespace qm {

void registerGameTypes() {
  MConstants::Register();
  Registry& r = Registry::global();
  r.add<DepotDemo>("DepotDemo");
}

}  // namespace qm
