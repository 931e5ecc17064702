#pragma once
// The minimap's model: the world around its target, mapped to the map's square.
// The renderer draws `root` (the whole display, which the level end hides) and
// places its marks with toMap: the route ahead as a line from the target through
// `route`, and `goal` (the place to reach next) as a dot, on the map's edge when
// it lies beyond. The game sets both as the mission goes on.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <vector>

namespace qm {

class Minimap : public Component {
  QM_COMPONENT(Minimap, Component)

  Ref<SceneObject> target;  // the map is centred on it (the player's truck)
  Ref<SceneObject> root;    // the display; optional
  float range = 120;        // m from the centre to the map's edge
  bool rotateWithTarget = true;  // the target's heading points up
  Ref<SceneObject> goal;          // the next target to reach; none: no dot
  std::vector<Vec3> route;        // world points of the way ahead, nearest first

  // Where a world point falls on the map: (-1, -1) bottom left .. (1, 1) top
  // right, X right and Y up; beyond the edge the values pass +-1.
  Vec2 toMap(Vec3 world) const;
  // The target's heading in degrees (0 along +Z, 90 along +X).
  float targetHeading() const;

  void setTarget(Ref<SceneObject> t) { target = std::move(t); }
  void show();
  void hide();
};

}  // namespace qm
