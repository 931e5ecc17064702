#pragma once
// A truck's running sounds, on the object of its VehicleController: the engine
// loop whose pitch follows the engine speed and whose volume follows the gas
// pedal, and the tyre skid loop that is heard while a grounded wheel slips.
// Both sources are optional; a killed engine is silent.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class AudioSource;

class VehicleSounds : public Component {
  QM_COMPONENT(VehicleSounds, Component)

  Ref<AudioSource> engineSound;  // a looping source
  Ref<AudioSource> skidSound;    // a looping source
  float idlePitch = 0.6f;        // pitch at idle engine speed
  float maxPitch = 1.7f;         // pitch at the engine's top speed
  float idleVolume = 0.4f;       // engine volume off the gas
  float fullVolume = 1.0f;       // engine volume at full throttle
  float skidSlip = 0.35f;        // wheel slip from which the tyres are heard
  float fullSkidSlip = 1.0f;     // slip at which the skid is at full volume

  // 0 .. 1: the skid volume the wheels call for now.
  float skidAmount() const { return skid_; }

  void onUpdate(float dt) override;

 private:
  float skid_ = 0;
};

}  // namespace qm
