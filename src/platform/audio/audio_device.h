#pragma once
// The audio output: follows the scene's AudioSources and mixes them into the
// system's audio device.
//
// At the end of every engine frame it looks at every active source: a source that
// is playing has a voice (started again when Play was called again, stopped when
// the source stops, ends the source's play when a non-looping clip runs out), and
// each new one-shot gets a voice of its own that plays to its end. Gains follow
// the source's volume and mute, the engine's master volume (the game's sound
// switch sets it to 0) and, for 3D sources, the distance from the listener (the
// active main camera) with a little panning to the side the sound is on.
//
// Without an audio device (no sound card, no driver) the game runs silent after
// one information line; mixing goes on, so tests can call mix directly.

#include "platform/audio/audio_mixer.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qm {

class AudioSource;

class AudioDevice final : public EngineSystem {
 public:
  explicit AudioDevice(Engine& engine, int sampleRate = 44100);
  ~AudioDevice() override;

  // Opens the output through SDL; `driver` names SDL's audio driver ("pulseaudio",
  // "alsa", "dummy", "disk"), empty lets SDL choose. Logs the driver in use, or one
  // information line when there is none; returns whether a device plays.
  bool open(const std::string& driver = {});
  void close();
  bool isOpen() const { return device_ != 0; }
  const std::string& driverName() const { return driver_; }

  // Follows the sources now (the engine calls it at the end of each frame).
  void update();
  // `frames` interleaved stereo frames at sampleRate(); the device's thread calls it.
  void mix(float* out, std::size_t frames) { mixer_.mix(out, frames); }
  int sampleRate() const { return mixer_.sampleRate(); }
  AudioMixer& mixer() { return mixer_; }

  // The clip of that name, loaded once; null (with one warning per name) when the
  // file is missing or bad.
  std::shared_ptr<const AudioClip> clip(const std::string& name);

  // EngineSystem
  void endFrame() override { update(); }
  void sceneUnloading() override;
  void componentInactive(Component& c) override;

 private:
  struct Followed {
    Ref<AudioSource> source;
    int playCount = 0;
    std::uint64_t oneShotsSeen = 0;  // the source's oneShotCount already played
    AudioMixer::VoiceId voice = 0;
    std::string voiceClip;
  };
  struct Listener {
    Vec3 position{0, 0, 0};
    Vec3 right{1, 0, 0};
  };

  VoiceParams paramsFor(const AudioSource& s, const Listener& l) const;
  Listener listener() const;

  Engine& engine_;
  AudioMixer mixer_;
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID
  bool sdlAudio_ = false;
  std::string driver_;
  std::map<const AudioSource*, Followed> followed_;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
  std::set<std::string> badClips_;
};

// The file a clip name stands for: "sounds/engine.wav" as it is, "engine" as
// sounds/engine.wav; empty for a name that would leave the content directory.
std::filesystem::path clipPath(const std::filesystem::path& contentDir, const std::string& name);

// The gain of a 3D source `distance` metres from the listener.
float distanceGain(float distance, float minDistance, float maxDistance);

}  // namespace qm
