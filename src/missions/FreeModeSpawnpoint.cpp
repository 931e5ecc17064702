/*
 * Registers the bay reference so that it can be set by name.
 */
#include "missions/FreeModeSpawnpoint.h"

#include "platform/core/reflection.h"

namespace qm {

void FreeModeSpawnpoint::reflect(TypeBuilder<FreeModeSpawnpoint>& t) {
  t.field("parkingpoint", &FreeModeSpawnpoint::parkingpoint);
}

}  // namespace qm
