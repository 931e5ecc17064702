#pragma once
// A particle effect (dust, exhaust, sparks): whether it plays and emits, and how its
// particles look. The system steps its particles in the late update, from random
// numbers of its own (so the game's stay as they are); the renderer draws them as
// camera-facing billboards.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <random>
#include <vector>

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

  static constexpr std::size_t kMostParticles = 2000;  // alive at once, per system

  struct Particle {
    Vec3 position{0, 0, 0};  // world
    Vec3 velocity{0, 0, 0};  // m/s
    float age = 0;           // s
    float life = 1;          // s
  };

  // True from Play until Stop or until the system becomes inactive.
  bool isPlaying() const { return playing_; }
  // A hidden or disabled system ignores Play.
  void Play();
  void Stop();
  void setEmission(bool on) { emission = on; }

  // The living particles, oldest first. They go when the system becomes inactive.
  const std::vector<Particle>& particles() const { return particles_; }
  // Ages and moves the particles by `dt` game seconds, drops the dead ones and,
  // while playing and emitting, emits `rate` a second from the object.
  void step(float dt);

  void onEnable() override;
  void onDisable() override;
  void onLateUpdate(float dt) override { step(dt); }

 private:
  bool playing_ = false;
  bool seeded_ = false;  // the generator is seeded on the first step after becoming active
  std::vector<Particle> particles_;
  float carry_ = 0;  // particles owed, below one
  std::minstd_rand rng_;
};

}  // namespace qm
