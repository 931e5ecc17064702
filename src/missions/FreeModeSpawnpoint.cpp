#include "missions/FreeModeSpawnpoint.h"

namespace qm {

void FreeModeSpawnpoint::reflect(TypeBuilder<FreeModeSpawnpoint>& t) {
  t.field("parkingpoint", &FreeModeSpawnpoint::parkingpoint);
}

}  // namespace qm
