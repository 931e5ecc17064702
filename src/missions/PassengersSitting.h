#pragma once
// A passenger figure in a cut-scene: walks its waypoints in order at 1.5 units a
// second through its character mover, turning towards each, and stands at the
// last one.

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/physics/character_mover.h"

#include <cstdint>
#include <vector>

namespace qm {

class PassengersSitting : public Component {
  QM_COMPONENT(PassengersSitting, Component)

  bool canISit = false;  // walking; cleared on arrival
  Ref<Animator> anim;
  Ref<CharacterMover> cc;
  std::vector<Ref<SceneObject>> tt = {nullptr, nullptr};  // the waypoints
  Vec3 offset{0, 0, 0};
  std::int32_t counter = 0;  // current waypoint
  float distance = 0;        // squared distance to it
  bool isComplete = false;   // the current waypoint is the last

  void onStart() override;
  void onUpdate(float dt) override;
};

}  // namespace qm
