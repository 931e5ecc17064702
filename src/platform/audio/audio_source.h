#pragma once
// A sound emitter: which clip it plays and how. The audio device
// (platform/audio/audio_device.h) mixes what the sources say; the state is kept
// here and recorded for tests (plays, one-shots).
//
// `clip` names a WAV file under the content directory: "sounds/engine.wav", or
// just "engine" for sounds/engine.wav. A 3D source (`spatialBlend` 1) is heard at
// full volume up to `minDistance` from the listener, then falls off with the
// inverse of the distance and fades out to silence at `maxDistance`.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class Engine;

class AudioSource : public Component {
  QM_COMPONENT(AudioSource, Component)

  std::string clip;          // audio asset name
  bool loop = false;
  bool playOnAwake = true;   // plays each time the source becomes active
  bool mute = false;
  float pitch = 1;          // playback speed: 2 plays an octave higher and twice as fast
  float spatialBlend = 0;   // 0 heard the same everywhere, 1 placed in the world
  float minDistance = 1;    // metres
  float maxDistance = 500;  // metres

  float volume() const { return volume_; }
  // Clamped to 0..1; NaN reads as 0.
  void setVolume(float v);

  // True from Play until Stop or until the source becomes inactive. Clip lengths
  // are not known here: the audio system ends a non-looping clip when it runs out.
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }  // calls of Play that started the clip
  // The most recent one-shot clips, oldest first (at most kRecentOneShots), and how
  // many one-shots were started in all; the audio device plays the new ones.
  static constexpr std::size_t kRecentOneShots = 32;
  const std::vector<std::string>& oneShotClips() const { return oneShots_; }
  std::uint64_t oneShotCount() const { return oneShotCount_; }

  // Starts the clip from its beginning (again, when already playing) and drops a
  // pending PlayDelayed. A hidden or disabled source ignores it with a warning, as
  // it does PlayOneShot and PlayDelayed.
  void Play();
  // Stops the clip and drops a pending PlayDelayed.
  void Stop();
  // Plays `clipName` once over whatever is playing; it is not reflected in isPlaying.
  void PlayOneShot(const std::string& clipName);
  // Plays after `seconds` of game time, replacing an earlier pending request.
  void PlayDelayed(float seconds);
  // The audio device: a non-looping clip has run out.
  void clipFinished() { playing_ = false; }

  void onEnable() override;
  void onDisable() override;

 private:
  bool refuseInactive(const char* what);

  float volume_ = 1;
  bool playing_ = false;
  int playCount_ = 0;
  std::vector<std::string> oneShots_;
  std::uint64_t oneShotCount_ = 0;
};

// The volume every source is multiplied by, 0..1 (NaN is taken as 0).
float masterVolume(Engine& engine);
void setMasterVolume(Engine& engine, float volume);

}  // namespace qm
