/*
 * Copies the centre line of each road in the scene into world space once, at construction, so
 * later changes to the scene do not show in a RoadMap. The queries then walk those points segment
 * by segment, measuring distance on the x/z plane and using height only as a result or to choose
 * between roads.
 */
#include "tools/RoadMap.h"

#include "platform/core/scene_object.h"
#include "platform/render/road_renderer.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Distance on the ground plane from p to the segment a-b; `height` gets the
// segment's height at the nearest point.
float distanceToSegment(Vec3 p, Vec3 a, Vec3 b, float* height = nullptr) {
  const float abx = b.x - a.x, abz = b.z - a.z;
  const float len2 = abx * abx + abz * abz;
  // Points a and b with the same x and z give len2 0; t then stays 0 instead of dividing by zero,
  // which surfaceUnder relies on for a one-point road. With a (0,0,0), b (10,5,0) and p (4,0,3), t
  // is 40/100 = 0.4, the height 2 and the distance 3.
  float t = len2 > 0 ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  if (height) *height = a.y + t * (b.y - a.y);
  return std::hypot(p.x - (a.x + t * abx), p.z - (a.z + t * abz));
}

}  // namespace

RoadMap::RoadMap(const Engine& engine) {
  for (RoadRenderer* r : engine.findObjectsOfType<RoadRenderer>(true)) {
    Road road;
    const glm::mat4 m = r->object().worldMatrix();
    for (const Vec3& p : r->points) road.points.push_back(Vec3(m * glm::vec4(p, 1.0f)));
    road.halfWidth = r->width * 0.5f;
    road.closed = r->closed;
    // A stored road has at least one point; samples relies on this, as its unsigned n - 1 would
    // wrap round at zero.
    if (!road.points.empty()) roads_.push_back(std::move(road));
  }
}

std::optional<float> RoadMap::beyondEdge(Vec3 p) const {
  std::optional<float> best;
  for (const Road& r : roads_) {
    const std::size_t n = r.points.size();
    float d = n == 1 ? std::hypot(p.x - r.points[0].x, p.z - r.points[0].z) : 1e30f;
    for (std::size_t i = 0; i + 1 < n; ++i) d = std::min(d, distanceToSegment(p, r.points[i], r.points[i + 1]));
    if (r.closed && n > 2) d = std::min(d, distanceToSegment(p, r.points[n - 1], r.points[0]));
    // The half width comes off before roads are compared, so a wide road 6 m away with half width
    // 5 (1 m) beats a narrow one 3 m away with half width 1 (2 m).
    d -= r.halfWidth;
    if (!best || d < *best) best = d;
  }
  return best;
}

std::optional<float> RoadMap::surfaceUnder(Vec3 p, float slack) const {
  std::optional<float> best;
  auto consider = [&](const Road& r, Vec3 a, Vec3 b) {
    float y = 0;
    if (distanceToSegment(p, a, b, &y) - r.halfWidth > slack) return;
    // Where roads cross at heights 0 and 5, a point at height 4 gets 5.
    if (!best || std::abs(y - p.y) < std::abs(*best - p.y)) best = y;
  };
  for (const Road& r : roads_) {
    const std::size_t n = r.points.size();
    if (n == 1) consider(r, r.points[0], r.points[0]);
    for (std::size_t i = 0; i + 1 < n; ++i) consider(r, r.points[i], r.points[i + 1]);
    if (r.closed && n > 2) consider(r, r.points[n - 1], r.points[0]);
  }
  return best;
}

std::vector<Vec3> RoadMap::samples(float step) const {
  std::vector<Vec3> out;
  step = std::max(step, 0.1f);
  for (const Road& r : roads_) {
    const std::size_t n = r.points.size();
    const std::size_t segments = r.closed && n > 2 ? n : n - 1;
    if (n == 1) out.push_back(r.points[0]);
    for (std::size_t i = 0; i < segments && n > 1; ++i) {
      const Vec3 a = r.points[i], b = r.points[(i + 1) % n];
      // A 10 m segment with step 4 gives ceil(2.5) = 3 parts, so points at 0, 3.33 and 6.67 m. The
      // segment's end is left out, so a corner shared by two segments is not output twice.
      const int parts = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / step)));
      for (int k = 0; k < parts; ++k) out.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(parts)));
    }
    if (!r.closed && n > 1) out.push_back(r.points[n - 1]);
  }
  return out;
}

}  // namespace qm
