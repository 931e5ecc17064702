#pragma once
// The scene's skid marks: strips of segments laid where tyres slide. A strip is
// continued by passing the index the last call returned; -1 starts a new one.
// The newest `maxMarks` segments are kept (the oldest are reused).

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <vector>

namespace qm {

struct SkidSegment {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};
  float intensity = 0;        // 0..1, how dark
  std::int32_t previous = -1;  // the segment it continues, or -1
  std::int32_t serial = 0;     // how many segments were added before this one
  std::int32_t previousSerial = -1;
  Vec3 left{0, 0, 0}, right{0, 0, 0};  // the strip's edges at this segment (world)
};

class SkidMarks : public Component {
  QM_COMPONENT(SkidMarks, Component)

  std::int32_t maxMarks = 2048;
  float markWidth = 0.35f;     // m
  float groundOffset = 0.02f;  // m above the ground, against flicker
  float minDistance = 0.1f;    // m between segments of a strip

  // Adds a segment at `position` (on a surface with `normal`) with an intensity
  // 0..1, continuing the strip from `lastIndex`. Returns the new segment's index;
  // `lastIndex` itself when the point is closer than minDistance to it; -1 (no
  // mark, the strip ends) for an intensity of 0 or less.
  std::int32_t addSkidMark(Vec3 position, Vec3 normal, float intensity, std::int32_t lastIndex);
  void clear();

  const std::vector<SkidSegment>& segments() const { return segments_; }
  // Whether segment `i` continues a segment that is still there.
  bool continues(std::int32_t i) const;
  std::int32_t count() const { return static_cast<std::int32_t>(segments_.size()); }
  std::int32_t added() const { return added_; }

  void onCreate() override;
  void onDestroy() override;

 private:
  std::vector<SkidSegment> segments_;
  std::int32_t next_ = 0;
  std::int32_t added_ = 0;
};

}  // namespace qm
