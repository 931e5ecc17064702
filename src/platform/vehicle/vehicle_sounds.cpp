/*
 * Turns engine speed, throttle and wheel slip into pitch and volume for two looping sources, once
 * per update. The skid share is worked out and stored even without a skid source, so skidAmount
 * stays current.
 */
#include "platform/vehicle/vehicle_sounds.h"

#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/wheel_collider.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
// Keeps a looping source playing or stopped without restarting it every frame.
void keepPlaying(AudioSource& s, bool on) {
  if (on && !s.isPlaying()) s.Play();
  if (!on && s.isPlaying()) s.Stop();
}
}  // namespace

void VehicleSounds::onUpdate(float /*dt*/) {
  const VehicleController* v = object().getComponent<VehicleController>();
  if (!v) return;

  if (AudioSource* e = engineSound.get(); e && e->isActive()) {
    keepPlaying(*e, v->engineRunning);
    const float span = v->maxEngineRPM - v->minEngineRPM;
    // Load is the place of the engine speed between minimum and maximum RPM; a span of zero or
    // less gives 0 instead of a division by zero. Halfway, the default pitches give 0.6 + 1.1 *
    // 0.5 = 1.15.
    const float load = span > 0 ? std::clamp((v->engineRPM() - v->minEngineRPM) / span, 0.0f, 1.0f) : 0.0f;
    e->pitch = idlePitch + (maxPitch - idlePitch) * load;
    // Negative throttle counts as none, leaving the idle volume.
    e->setVolume(idleVolume + (fullVolume - idleVolume) * std::clamp(v->throttleInput(), 0.0f, 1.0f));
  }

  float slip = 0;
  for (const WheelCollider* w : v->wheels()) {
    if (!w->isActive() || !w->isGrounded()) continue;
    const WheelHit& hit = w->groundHit();
    // The worst wheel decides, and the sign of its slip does not matter.
    slip = std::max({slip, std::abs(hit.forwardSlip), std::abs(hit.sidewaysSlip)});
  }
  // The floor keeps the divisor positive when fullSkidSlip is not above skidSlip. With the
  // defaults, a slip of 0.675 gives 0.325 / 0.65 = 0.5.
  const float range = std::max(fullSkidSlip - skidSlip, 1e-3f);
  skid_ = slip < skidSlip ? 0.0f : std::clamp((slip - skidSlip) / range, 0.0f, 1.0f);
  if (AudioSource* s = skidSound.get(); s && s->isActive()) {
    keepPlaying(*s, skid_ > 0);
    s->setVolume(skid_);
  }
}

void VehicleSounds::reflect(TypeBuilder<VehicleSounds>& t) {
  t.field("engineSound", &VehicleSounds::engineSound)
      .field("skidSound", &VehicleSounds::skidSound)
      .field("idlePitch", &VehicleSounds::idlePitch)
      .field("maxPitch", &VehicleSounds::maxPitch)
      .field("idleVolume", &VehicleSounds::idleVolume)
      .field("fullVolume", &VehicleSounds::fullVolume)
      .field("skidSlip", &VehicleSounds::skidSlip)
      .field("fullSkidSlip", &VehicleSounds::fullSkidSlip)
      .op("skidAmount", &VehicleSounds::skidAmount);
}

}  // namespace qm
