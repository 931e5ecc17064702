/*
 * Reflects no fields of its own, since the terrain's shape comes from the collider.
 */
#include "platform/render/terrain_renderer.h"

namespace qm {

void TerrainRenderer::reflect(TypeBuilder<TerrainRenderer>&) {}

}  // namespace qm
