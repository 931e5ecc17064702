/*
 * Simulates a particle effect on the CPU, in world space. Each step moves and ages the living
 * particles, removes the dead, then emits new ones from a fractional count carried between steps.
 * Stop only ends emission, so living particles finish their lives, while onDisable clears
 * everything and makes the next run take a new seed.
 */
#include "platform/render/particle_system.h"

#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Seeds the particle systems of one engine 1, 2, 3... in the order they first
// step, so that a run repeats without drawing on the game's random numbers.
class ParticleSeeds : public EngineSystem {
 public:
  explicit ParticleSeeds(Engine&) {}
  std::uint32_t next() { return next_++; }

 private:
  std::uint32_t next_ = 1;
};

}  // namespace

void ParticleSystem::Play() {
  if (isActive()) playing_ = true;
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::onEnable() {
  if (playOnAwake) Play();
}

void ParticleSystem::onDisable() {
  Stop();
  particles_.clear();
  carry_ = 0;
  seeded_ = false;
}

void ParticleSystem::step(float dt) {
  if (!seeded_) {
    // A system that has not played yet takes no seed, so it does not shift the seeds of the
    // others.
    if (!playing_) return;
    rng_.seed(engine().system<ParticleSeeds>().next());
    seeded_ = true;
  }
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so the move already uses this step's gravity.
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  if (!playing_ || !emission || !isActive() || !(rate > 0)) return;
  // At a rate of 20 and a dt of 0.016 this adds 0.32 a step: the fourth step reaches 1.28, emits
  // one particle and keeps 0.28.
  carry_ += rate * dt;
  std::uniform_real_distribution<float> u(0, 1);
  const SceneObject& o = object();
  const Vec3 origin = o.position();
  const Quat rot = o.rotation();
  while (carry_ >= 1 && particles_.size() < kMostParticles) {
    carry_ -= 1;
    // The square root spreads directions evenly over the cone instead of crowding its axis: with a
    // spread of 25, a draw of 0.25 gives 12.5 degrees.
    const float a = glm::radians(spread) * std::sqrt(u(rng_));
    const float b = 6.2831853f * u(rng_);
    const Vec3 local(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b));
    Particle p;
    p.position = origin;
    p.velocity = rot * local * startSpeed * (0.7f + 0.6f * u(rng_));
    // Life varies by a fifth either way, 1.2 to 1.8 s for a lifetime of 1.5, and stays above zero
    // even for a lifetime of 0.
    p.life = std::max(0.05f, lifetime * (0.8f + 0.4f * u(rng_)));
    particles_.push_back(p);
  }
  // More than one still owed means the cap stopped the loop; the debt is dropped so that it does
  // not burst out once there is room.
  if (carry_ > 1) carry_ = 0;
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
  t.field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("emission", &ParticleSystem::emission)
      .field("rate", &ParticleSystem::rate)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("spread", &ParticleSystem::spread)
      .field("startSize", &ParticleSystem::startSize)
      .field("endSize", &ParticleSystem::endSize)
      .field("gravity", &ParticleSystem::gravity)
      .field("startColor", &ParticleSystem::startColor)
      .field("endColor", &ParticleSystem::endColor)
      .op("Play", &ParticleSystem::Play)
      .op("Stop", &ParticleSystem::Stop)
      .op("setEmission", &ParticleSystem::setEmission);
}

}  // namespace qm
