/*
 * Stores skid strips as linked segments in a ring that overwrites its oldest entries once maxMarks
 * is reached. Each segment holds the index and the serial of its predecessor, and continues()
 * compares serials to notice when that slot has been reused.
 */
#include "platform/vehicle/skid_marks.h"

#include "platform/core/engine.h"
#include "platform/vehicle/vehicle_kit.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::int32_t SkidMarks::addSkidMark(Vec3 position, Vec3 normal, float intensity, std::int32_t lastIndex) {
  if (!(intensity > 0) || maxMarks <= 0) return -1;
  const float n = glm::length(normal);
  normal = n > 1e-6f ? normal / n : Vec3(0, 1, 0);
  // An index outside the stored segments starts a new strip instead of failing.
  const bool continues = lastIndex >= 0 && lastIndex < count();
  const Vec3 raised = position + normal * groundOffset;
  if (continues && glm::length(raised - segments_[static_cast<std::size_t>(lastIndex)].position) < minDistance)
    return lastIndex;

  SkidSegment s;
  s.position = raised;
  s.normal = normal;
  s.intensity = std::min(intensity, 1.0f);
  s.previous = continues ? lastIndex : -1;
  s.left = s.right = s.position;
  if (continues) {
    SkidSegment& prev = segments_[static_cast<std::size_t>(lastIndex)];
    const Vec3 dir = s.position - prev.position;
    Vec3 side = glm::cross(dir, normal);
    const float len = glm::length(side);
    // Movement along the normal gives no sideways direction; the edges then stay together at the
    // position.
    if (len > 1e-6f) {
      side *= markWidth * 0.5f / len;
      s.left = s.position - side;
      s.right = s.position + side;
      if (prev.previous < 0 && prev.left == prev.position) {  // a strip's first segment: same edges
        prev.left = prev.position - side;
        prev.right = prev.position + side;
      }
    }
  }
  const std::int32_t index = next_;
  s.serial = added_;
  // Read before the write below, which replaces lastIndex's own slot when maxMarks is 1.
  if (continues) s.previousSerial = segments_[static_cast<std::size_t>(lastIndex)].serial;
  if (index < count()) segments_[static_cast<std::size_t>(index)] = s;
  else segments_.push_back(s);
  // With maxMarks 4 the indices run 0, 1, 2, 3, 0.
  next_ = (next_ + 1) % std::max<std::int32_t>(maxMarks, 1);
  ++added_;
  return index;
}

bool SkidMarks::continues(std::int32_t i) const {
  if (i < 0 || i >= count()) return false;
  const SkidSegment& s = segments_[static_cast<std::size_t>(i)];
  // With maxMarks 4, the fifth segment (serial 4) takes slot 0; the one in slot 1 remembers serial
  // 0 there, so its link counts as gone.
  return s.previous >= 0 && s.previous < count() &&
         segments_[static_cast<std::size_t>(s.previous)].serial == s.previousSerial;
}

void SkidMarks::clear() {
  segments_.clear();
  // added_ keeps counting, so serials do not start over.
  next_ = 0;
}

void SkidMarks::onCreate() { engine().system<VehicleKit>().add(*this); }

void SkidMarks::onDestroy() { engine().system<VehicleKit>().remove(*this); }

void SkidMarks::reflect(TypeBuilder<SkidMarks>& t) {
  t.field("maxMarks", &SkidMarks::maxMarks)
      .field("markWidth", &SkidMarks::markWidth)
      .field("groundOffset", &SkidMarks::groundOffset)
      .field("minDistance", &SkidMarks::minDistance)
      .op("AddSkidMark", &SkidMarks::addSkidMark)
      .op("Clear", &SkidMarks::clear)
      .op("count", &SkidMarks::count);
}

}  // namespace qm
