#pragma once
// The minimap's model: the world around its target, mapped to the map's square.
// The renderer draws `root` (the whole display, which the level end hides) and
// places markers with toMap.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

namespace qm {

class Minimap : public Component {
  QM_COMPONENT(Minimap, Component)

  Ref<SceneObject> target;  // the map is centred on it (the player's truck)
  Ref<SceneObject> root;    // the display; optional
  float range = 120;        // m from the centre to the map's edge
  bool rotateWithTarget = true;  // the target's heading points up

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
