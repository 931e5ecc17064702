#pragma once
// The gameplay scene's keeper of the current route target, the parking bay last
// entered, the place the truck reset goes to, and the pick sound.

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

namespace qm {

class CheckPointController : public Component {
  QM_COMPONENT(CheckPointController, Component)

  static inline Ref<CheckPointController> instance;
  Ref<SceneObject> targetCheckPoint;  // the target spot of the next route point
  Ref<SceneObject> currentPoint;      // the parking bay entered last
  Ref<AudioSource> pickAudioSource;
  Ref<SceneObject> resetPoint;        // where the truck reset puts the truck; none: no reset

  // Plays the pick sound from its start.
  void PlayPickSound();
  void setResetPoint(Ref<SceneObject> go) { resetPoint = go; }

  void onCreate() override { instance = this; }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace qm
