#pragma once
// A timed event of a scene's authored animation: `time` seconds of game time after
// its object becomes active, it fires its bindings once (for example the intro
// camera's flight calling its end, or a cut-scene switching its dust on). Showing
// the object again starts the count anew. Several may sit on one object. An
// argument that names an object is a path in the running scene.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/binding.h"

#include <vector>

namespace qm {

class AnimationEvent : public Component {
  QM_COMPONENT(AnimationEvent, Component)

 public:
  float time = 0;                // seconds of game time after activation
  std::vector<Binding> onTime;   // fired in order when the time is reached

  // Fires the bindings now (the console and tests use it too).
  void Fire();

  float elapsed() const { return elapsed_; }
  bool fired() const { return fired_; }

  void onEnable() override;
  void onUpdate(float dt) override;

 private:
  float elapsed_ = 0;
  bool fired_ = false;
};

}  // namespace qm
