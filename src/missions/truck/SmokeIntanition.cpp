/*
 * Attaches a smoke copy to each assigned wheel at creation, then on each enable starts the smoke
 * and schedules the skid sound. Physics steps fade the volume, and a timed call to DisableSmoke
 * ends emission. Creation must come before enabling, because it fills the particle list.
 */
#include "missions/truck/SmokeIntanition.h"

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/particle_system.h"
#include "platform/vehicle/wheel_collider.h"

namespace qm {

void SmokeIntanition::reflect(TypeBuilder<SmokeIntanition>& t) {
  t.field("allWheelColliders", &SmokeIntanition::allWheelColliders)
      .field("audioSkidMarks", &SmokeIntanition::audioSkidMarks)
      .field("wheelSmoke", &SmokeIntanition::wheelSmoke)
      .op("DisableSmoke", &SmokeIntanition::DisableSmoke)
      .op("disaleSkidSound", &SmokeIntanition::disaleSkidSound);
}

void SmokeIntanition::onCreate() {
  if (!wheelSmoke) return;
  for (auto& wheel : allWheelColliders) {
    if (!wheel) continue;
    SceneObject& smoke = engine().instantiate(*wheelSmoke, object().position(), object().rotation());
    auto* particles = smoke.getComponentInChildren<ParticleSystem>(true);
    if (particles) particles->setEmission(false);
    // May hold null when the template has no particle system, so later loops test each entry.
    wheelParticles.emplace_back(particles);
    smoke.setParent(&wheel->object(), true);
    smoke.setLocalPosition({0, 0, 0});
  }
}

void SmokeIntanition::onEnable() {
  for (auto& p : wheelParticles) {
    if (p) p->setEmission(true);
  }
  if (audioSkidMarks) {
    // Undoes the fade left by the previous showing.
    audioSkidMarks->setVolume(1);
    // Timed here rather than by the source: when the truck is shown, this runs
    // before the source on a child object is active, and the source would refuse.
    cancelScheduled("SkidSound");
    // The source is tested again when the delay ends, as it may have changed meanwhile.
    schedule(kSoundDelay, [this] {
      if (audioSkidMarks && audioSkidMarks->isActive()) audioSkidMarks->Play();
    }, "SkidSound");
  }
  invoke("DisableSmoke", kSmokeSeconds);
}

void SmokeIntanition::onFixedUpdate(float dt) {
  // Falls by one per second from enable, so the volume is already near 0.8 when Play runs at 0.2
  // s.
  if (audioSkidMarks) audioSkidMarks->setVolume(audioSkidMarks->volume() - dt);
}

void SmokeIntanition::DisableSmoke() {
  for (auto& p : wheelParticles) {
    if (p) p->setEmission(false);
  }
}

void SmokeIntanition::disaleSkidSound() {
  if (audioSkidMarks) audioSkidMarks->Stop();
}

}  // namespace qm
