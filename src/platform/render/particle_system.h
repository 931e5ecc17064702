#pragma once
// A particle effect (dust, exhaust, sparks). The renderer of a later issue simulates
// and draws it; this holds whether it plays and whether it emits.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qm {

class ParticleSystem : public Component {
  QM_COMPONENT(ParticleSystem, Component)

  bool playOnAwake = true;  // starts playing each time the system becomes active
  bool emission = true;     // whether new particles are emitted while playing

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
