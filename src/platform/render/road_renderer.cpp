#include "platform/render/road_renderer.h"

namespace qm {

void RoadRenderer::reflect(TypeBuilder<RoadRenderer>& t) {
  t.field("points", &RoadRenderer::points).field("width", &RoadRenderer::width).field("closed", &RoadRenderer::closed);
}

}  // namespace qm
