#pragma once
// The free-roam world's garbage cycle: either the set of bin stops or the set of
// junkyard drop-off points is in the world, never both. Each set is a copy of a
// template placed at the anchor `lastPoint`, so used stops come back with every
// new copy.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class FreeModeGarbage : public Component {
  QM_COMPONENT(FreeModeGarbage, Component)

  static inline Ref<FreeModeGarbage> instance;
  Ref<SceneObject> pickupPoints;  // template of the bin-stop set
  Ref<SceneObject> dropPoints;    // template of the drop-off set
  Ref<SceneObject> lastPoint;     // the anchor of every copy
  Ref<SceneObject> nextPick;      // the live bin-stop copy
  Ref<SceneObject> nextDrop;      // the live drop-off copy

  // Replaces whatever set is out with fresh bin stops and empties the truck.
  void pickOn();
  // Replaces whatever set is out with the drop-off points.
  void dropOn();

  void onCreate() override { instance = this; }
  void onStart() override { pickOn(); }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }

 private:
  Ref<SceneObject> place(const Ref<SceneObject>& set);
  void clear();
};

}  // namespace qm
