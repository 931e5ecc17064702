/*
 * Lists the road's centre line, width and closed flag for reflection, under the members' names.
 */
#include "platform/render/road_renderer.h"

#include "platform/core/reflection.h"

namespace qm {

void RoadRenderer::reflect(TypeBuilder<RoadRenderer>& t) {
  t.field("points", &RoadRenderer::points).field("width", &RoadRenderer::width).field("closed", &RoadRenderer::closed);
}

}  // namespace qm
