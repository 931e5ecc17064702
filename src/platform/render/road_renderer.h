#pragma once
// A road: a flat ribbon `width` metres wide along a centre line of local points,
// laid 2 cm above them. The texture runs u across, v along (one repeat per width).

#include "platform/core/math.h"
#include "platform/render/renderer.h"

#include <vector>

namespace qm {

class RoadRenderer : public Renderer {
  QM_COMPONENT(RoadRenderer, Renderer)

  std::vector<Vec3> points;  // local centre line
  float width = 8;           // m
  bool closed = false;       // the last point joins the first
};

}  // namespace qm
