/*
 * Adds the four session component classes to the global Registry; MConstants goes first through
 * its Register(), and PlayerDataController's Register() follows its add.
 */
#include "session/session_types.h"

#include "platform/core/registry.h"
#include "session/MConstants.h"
#include "session/PlayerData.h"
#include "session/PlayerDataController.h"

namespace qm {

void registerSessionTypes() {
  Registry& r = Registry::global();
  MConstants::Register();
  r.add<DataContainerCar>();
  r.add<PlayerEnvironmentDefaultData>();
  r.add<PlayerData>();
  r.add<PlayerDataController>();
  PlayerDataController::Register();
}

}  // namespace qm
