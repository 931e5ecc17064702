/*
 * Turns world points into map coordinates around a target and shows or hides the display.
 */
#include "platform/vehicle/minimap.h"

#include "platform/core/scene_object.h"

#include <cmath>

namespace qm {

float Minimap::targetHeading() const {
  if (!target) return 0;
  const Vec3 f = target->forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

Vec2 Minimap::toMap(Vec3 world) const {
  // Written as a negated comparison so that a NaN range is caught along with 0 and negatives.
  if (!target || !(range > 0)) return Vec2(0);
  const Vec3 d = world - target->position();
  Vec2 p(d.x, d.z);
  if (rotateWithTarget) {
    const float h = glm::radians(targetHeading());
    const float c = std::cos(h), s = std::sin(h);
    // Turns the heading onto map up: facing +X (90 degrees, c = 0, s = 1), a point 60 m ahead
    // gives (0, 60), and at range 120 lands at (0, 0.5).
    p = Vec2(c * d.x - s * d.z, s * d.x + c * d.z);
  }
  return p / range;
}

void Minimap::show() {
  if (root) root->setShown(true);
}

void Minimap::hide() {
  if (root) root->setShown(false);
}

void Minimap::reflect(TypeBuilder<Minimap>& t) {
  t.field("target", &Minimap::target)
      .field("root", &Minimap::root)
      .field("range", &Minimap::range)
      .field("rotateWithTarget", &Minimap::rotateWithTarget)
      .field("goal", &Minimap::goal)
      .op("SetTarget", &Minimap::setTarget)
      .op("Show", &Minimap::show)
      .op("Hide", &Minimap::hide)
      .op("targetHeading", &Minimap::targetHeading);
}

}  // namespace qm
