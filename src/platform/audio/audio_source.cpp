/*
 * Keeps the play state that the audio device follows; no sound is made here. Play raises a counter
 * besides setting the playing flag, so a restart can be told from a clip that simply goes on.
 * One-shots go into a short list with a running total. Disabling a source stops it.
 */
#include "platform/audio/audio_source.h"

#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
constexpr const char* kDelayedPlay = "AudioSource.PlayDelayed";

// NaN is tested first because std::clamp would hand it through.
float unitClamp(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void AudioSource::setVolume(float v) { volume_ = unitClamp(v); }

bool AudioSource::refuseInactive(const char* what) {
  if (isActive()) return false;
  engine().log().warning(describeComponent(*this) + ": " + what + " ignored, the source is not active");
  return true;
}

void AudioSource::Play() {
  if (refuseInactive("Play")) return;
  cancelScheduled(kDelayedPlay);
  playing_ = true;
  ++playCount_;
}

void AudioSource::Stop() {
  playing_ = false;
  cancelScheduled(kDelayedPlay);
}

void AudioSource::PlayOneShot(const std::string& clipName) {
  if (refuseInactive("PlayOneShot")) return;
  if (clipName.empty()) {
    engine().log().warning(describeComponent(*this) + ": PlayOneShot without a clip");
    return;
  }
  // Drops the oldest name when the list is full; oneShotCount_ still rises, so a reader can tell
  // how many entries are new.
  if (oneShots_.size() == kRecentOneShots) oneShots_.erase(oneShots_.begin());
  oneShots_.push_back(clipName);
  ++oneShotCount_;
}

void AudioSource::PlayDelayed(float seconds) {
  if (refuseInactive("PlayDelayed")) return;
  cancelScheduled(kDelayedPlay);
  // The tag lets Play, Stop or a newer request cancel this one. Play checks again, when the time
  // comes, that the source is active.
  schedule(seconds, [this] { Play(); }, kDelayedPlay);
}

void AudioSource::onEnable() {
  if (playOnAwake) Play();
}

void AudioSource::onDisable() { Stop(); }

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .property("volume", &AudioSource::volume, &AudioSource::setVolume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("pitch", &AudioSource::pitch)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .op("Play", &AudioSource::Play)
      .op("Stop", &AudioSource::Stop)
      .op("PlayOneShot", &AudioSource::PlayOneShot)
      .op("PlayDelayed", &AudioSource::PlayDelayed);
}

float masterVolume(Engine& engine) { return engine.device().masterVolume; }

void setMasterVolume(Engine& engine, float volume) { engine.device().masterVolume = unitClamp(volume); }

}  // namespace qm
