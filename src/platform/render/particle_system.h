#pragma once
// A particle effect (dust, exhaust, sparks): whether it plays and emits, and how its
// particles look. The renderer simulates the particles (from its own random
// numbers, so the game's stay as they are) and draws them as camera-facing
// billboards.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

namespace qm {

class ParticleSystem : public Component {
  QM_COMPONENT(ParticleSystem, Component)

  bool playOnAwake = true;  // starts playing each time the system becomes active
  bool emission = true;     // whether new particles are emitted while playing
  float rate = 20;          // particles per second
  float lifetime = 1.5f;    // seconds
  float startSpeed = 2;     // m/s, along the object's up axis within the spread
  float spread = 25;        // degrees off that axis
  float startSize = 0.5f;   // m
  float endSize = 1.2f;     // m, at the end of a particle's life
  float gravity = 0;        // m/s^2 downwards (negative rises)
  Vec4 startColor{0.8f, 0.75f, 0.65f, 0.8f};
  Vec4 endColor{0.8f, 0.75f, 0.65f, 0};

  // True from Play until Stop or until the system becomes inactive.
  bool isPlaying() const { return playing_; }
  // A hidden or disabled system ignores Play.
  void Play();
  void Stop();
  void setEmission(bool on) { emission = on; }

  void onEnable() override;
  void onDisable() override;

 private:
  bool playing_ = false;
};

}  // namespace qm
