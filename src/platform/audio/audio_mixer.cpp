/*
 * Resamples each voice's clip to the output rate and sums the voices into one stereo block,
 * clamped at the end. Everything that touches the voice list holds the same mutex, so a start,
 * change or stop from the game thread lands between two blocks. set only stores targets; mix moves
 * the gains to them and removes voices that have run out.
 */
#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

VoiceParams sane(VoiceParams p) {
  p.gainLeft = std::max(0.0f, finiteOr(p.gainLeft, 0));
  p.gainRight = std::max(0.0f, finiteOr(p.gainRight, 0));
  p.pitch = std::clamp(finiteOr(p.pitch, 1), 0.01f, 8.0f);
  return p;
}
}  // namespace

AudioMixer::VoiceId AudioMixer::start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  if (!clip || clip->samples.empty()) return 0;
  const VoiceParams p = sane(params);
  std::lock_guard lock(mutex_);
  const VoiceId id = nextId_++;
  // The current gains start at their targets, so a new voice has no fade-in.
  voices_.push_back(Voice{id, std::move(clip), p, p.gainLeft, p.gainRight, 0});
  return id;
}

void AudioMixer::set(VoiceId id, const VoiceParams& params) {
  const VoiceParams p = sane(params);
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.id == id) v.target = p;
  }
}

void AudioMixer::stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == id; });
}

void AudioMixer::stopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

bool AudioMixer::playing(VoiceId id) const {
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
}

std::size_t AudioMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void AudioMixer::mix(float* out, std::size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  if (frames == 0) return;
  std::lock_guard lock(mutex_);
  const float glide = 1.0f / static_cast<float>(frames);
  for (Voice& v : voices_) {
    const std::vector<float>& s = v.clip->samples;
    const double size = static_cast<double>(s.size());
    // Clip samples per output frame: a 22050 Hz clip at pitch 1 advances 0.5 per frame at 44100
    // Hz.
    const double step = v.target.pitch * v.clip->sampleRate / sampleRate_;
    const float dl = (v.target.gainLeft - v.left) * glide;
    const float dr = (v.target.gainRight - v.right) * glide;
    float left = v.left, right = v.right;
    for (std::size_t f = 0; f < frames; ++f) {
      if (v.position >= size) {
        if (!v.target.loop) break;
        // Keeps the overshoot: position 100.5 in a clip of 100 samples goes on at 0.5.
        v.position = std::fmod(v.position, size);
      }
      const auto i = static_cast<std::size_t>(v.position);
      const float frac = static_cast<float>(v.position - static_cast<double>(i));
      // The last sample blends into the first when looping, otherwise into itself.
      const std::size_t next = i + 1 < s.size() ? i + 1 : (v.target.loop ? 0 : i);
      const float sample = s[i] + (s[next] - s[i]) * frac;
      left += dl;
      right += dr;
      out[2 * f] += sample * left;
      out[2 * f + 1] += sample * right;
      v.position += step;
    }
    // Set exactly, so rounding in the per-frame steps does not carry into the next block.
    v.left = v.target.gainLeft;
    v.right = v.target.gainRight;
  }
  std::erase_if(voices_, [](const Voice& v) {
    return !v.target.loop && v.position >= static_cast<double>(v.clip->samples.size());
  });
  for (std::size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace qm
