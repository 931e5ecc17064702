/*
 * Publishes the scatter settings by name through reflection; the component has no update or start
 * code, so it only holds data.
 */
#include "missions/TerrainRand.h"

#include "platform/core/reflection.h"

namespace qm {

void TerrainRand::reflect(TypeBuilder<TerrainRand>& t) {
  t.field("templateObject", &TerrainRand::templateObject)
      .field("count", &TerrainRand::count)
      .field("randomRotationX", &TerrainRand::randomRotationX)
      .field("randomRotationY", &TerrainRand::randomRotationY)
      .field("randomRotationZ", &TerrainRand::randomRotationZ);
}

}  // namespace qm
