#pragma once
// The roads of the running scene (every RoadRenderer: its centre line and width,
// in world space), and how far a point lies beyond the edge of the nearest one.

#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <optional>
#include <vector>

namespace qm {

class RoadMap {
 public:
  // Reads the roads of the scene loaded in `engine`, hidden ones included.
  explicit RoadMap(const Engine& engine);

  bool empty() const { return roads_.empty(); }
  // Metres from `p` to the edge of the nearest road on the ground plane (negative
  // on a road), or none when the scene has no road.
  std::optional<float> beyondEdge(Vec3 p) const;
  // The height of the road surface under `p` (a road whose edge is within `slack`
  // m of it on the ground plane: its centre line's height at the nearest point; of
  // several, the one nearest `p` in height), or none when no road is there.
  std::optional<float> surfaceUnder(Vec3 p, float slack) const;
  // Points along every road's centre line, no more than `step` m apart (the
  // corners included).
  std::vector<Vec3> samples(float step) const;

 private:
  struct Road {
    std::vector<Vec3> points;
    float halfWidth = 4;
    bool closed = false;
  };
  std::vector<Road> roads_;
};

}  // namespace qm
