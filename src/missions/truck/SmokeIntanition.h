#pragma once

#include "platform/core/component.h"

#include <vector>

namespace qm {

class AudioSource;
class ParticleSystem;
class WheelCollider;

// Wheel smoke and a skid sound for a moment each time the object is shown: smoke
// for 1.2 s, the sound from 0.2 s, fading out over 1 s.
class SmokeIntanition : public Component {
  QM_COMPONENT(SmokeIntanition, Component)

  std::vector<Ref<WheelCollider>> allWheelColliders;
  Ref<AudioSource> audioSkidMarks;
  Ref<SceneObject> wheelSmoke;  // template with a particle system
  std::vector<Ref<ParticleSystem>> wheelParticles;

  static constexpr float kSoundDelay = 0.2f;
  static constexpr double kSmokeSeconds = 1.2;

  void DisableSmoke();
  void disaleSkidSound();

  void onCreate() override;
  void onEnable() override;
  void onFixedUpdate(float dt) override;
};

}  // namespace qm
