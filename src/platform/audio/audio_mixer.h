#pragma once
// Mixes playing voices into a stereo stream. The game thread starts, changes and
// stops voices; the audio device's thread calls mix. Gains glide to new values over
// one mixed block, so volume and pan changes do not click.

#include "platform/audio/audio_clip.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qm {

struct VoiceParams {
  float gainLeft = 1;
  float gainRight = 1;
  float pitch = 1;  // playback speed; 2 is an octave up
  bool loop = false;
};

class AudioMixer {
 public:
  using VoiceId = std::uint64_t;  // 0 is never a voice

  explicit AudioMixer(int sampleRate = 44100) : sampleRate_(sampleRate) {}

  int sampleRate() const { return sampleRate_; }

  VoiceId start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
  // Ignored for a voice that has ended.
  void set(VoiceId id, const VoiceParams& params);
  void stop(VoiceId id);
  void stopAll();
  // False once a voice has been stopped or a non-looping one has run out.
  bool playing(VoiceId id) const;
  std::size_t voiceCount() const;

  // Writes `frames` interleaved stereo frames (left, right), -1 .. 1.
  void mix(float* out, std::size_t frames);

 private:
  struct Voice {
    VoiceId id;
    std::shared_ptr<const AudioClip> clip;
    VoiceParams target;
    float left, right;  // gains now
    double position = 0;  // in the clip's samples
  };

  int sampleRate_;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  VoiceId nextId_ = 1;
};

}  // namespace qm
