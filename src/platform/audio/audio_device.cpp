#include "platform/audio/audio_device.h"

#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/render/camera.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace qm {

namespace {

constexpr float kMaxPan = 0.6f;  // how far to one side a sound beside the listener goes

void SDLCALL audioCallback(void* user, Uint8* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(user);
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
  // SDL hands over a byte buffer aligned for the float format it was opened with.
  device->mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

std::filesystem::path clipPath(const std::filesystem::path& contentDir, const std::string& name) {
  if (name.empty()) return {};
  std::filesystem::path rel = name;
  const bool isPath = name.find('/') != std::string::npos || rel.has_extension();
  if (!isPath) rel = std::filesystem::path("sounds") / (name + ".wav");
  if (rel.is_absolute() || name.find('\\') != std::string::npos) return {};
  for (const auto& part : rel) {
    if (part == "..") return {};
  }
  return contentDir / rel;
}

float distanceGain(float distance, float minDistance, float maxDistance) {
  if (!std::isfinite(distance)) return 0;
  const float near = std::max(minDistance, 0.01f);
  const float far = std::max(maxDistance, near);
  if (distance >= far) return 0;
  float g = distance <= near ? 1.0f : near / distance;
  // The last fifth of the range fades to silence, so a sound leaving it does not cut off.
  const float fadeFrom = far - 0.2f * (far - near);
  if (distance > fadeFrom) g *= (far - distance) / (far - fadeFrom);
  return g;
}

AudioDevice::AudioDevice(Engine& engine, int sampleRate) : engine_(engine), mixer_(sampleRate) {}

AudioDevice::~AudioDevice() { close(); }

namespace {

// ALSA, and sndio on top of it, cannot play on a machine without a sound card, and
// their libraries print a page of errors to the terminal while finding that out.
bool hasSoundCard() {
  std::ifstream cards("/proc/asound/cards");
  std::string line;
  if (!cards || !std::getline(cards, line)) return false;
  return line.find("no soundcards") == std::string::npos;
}

// The drivers to try in turn: the one asked for, else SDL_AUDIODRIVER's, else
// every real output SDL has, in SDL's order.
std::vector<std::string> driversToTry(const std::string& asked) {
  if (!asked.empty()) return {asked};
  if (const char* env = std::getenv("SDL_AUDIODRIVER"); env && *env) return {env};
  std::vector<std::string> out;
  const bool card = hasSoundCard();
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    const std::string name = SDL_GetAudioDriver(i);
    if (name == "dummy" || name == "disk" || ((name == "alsa" || name == "sndio") && !card)) continue;
    out.push_back(name);
  }
  return out;
}

}  // namespace

bool AudioDevice::open(const std::string& driver) {
  close();
  SDL_AudioSpec want{};
  want.freq = mixer_.sampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = audioCallback;
  want.userdata = this;
  const std::vector<std::string> drivers = driversToTry(driver);
  std::string why = "no audio output";
  for (const std::string& name : drivers) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, name.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      continue;
    }
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      continue;
    }
    sdlAudio_ = true;
    driver_ = name;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    engine_.log().info("audio: driver " + driver_ + ", " + std::to_string(have.freq) + " Hz");
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (drivers.size() > 1) {
    why = "tried";
    for (std::size_t i = 0; i < drivers.size(); ++i) why += (i ? ", " : " ") + drivers[i];
  }
  engine_.log().info("audio: no audio device (" + why + "), the game is silent");
  return false;
}

void AudioDevice::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (sdlAudio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudio_ = false;
  }
}

std::shared_ptr<const AudioClip> AudioDevice::clip(const std::string& name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  if (badClips_.count(name)) return nullptr;
  const std::filesystem::path file = clipPath(engine_.config().contentDir, name);
  try {
    if (file.empty()) throw std::runtime_error("clip '" + name + "' is not a name or path under the content directory");
    AudioClip c = readWav(file);
    // Playback resamples by rate; keep it within what pitch can stretch.
    auto shared = std::make_shared<const AudioClip>(std::move(c));
    clips_.emplace(name, shared);
    return shared;
  } catch (const std::exception& e) {
    badClips_.insert(name);
    engine_.log().warning(std::string("audio: ") + e.what());
    return nullptr;
  }
}

AudioDevice::Listener AudioDevice::listener() const {
  Listener l;
  if (const Camera* cam = mainCamera(engine_)) {
    l.position = cam->object().position();
    l.right = cam->object().rotation() * kRight;
  }
  return l;
}

VoiceParams AudioDevice::paramsFor(const AudioSource& s, const Listener& l) const {
  const float master = std::clamp(std::isfinite(engine_.device().masterVolume) ? engine_.device().masterVolume : 0.0f,
                                  0.0f, 1.0f);
  float gain = s.mute ? 0.0f : s.volume() * master;
  float pan = 0;
  const float blend = std::isfinite(s.spatialBlend) ? std::clamp(s.spatialBlend, 0.0f, 1.0f) : 0.0f;
  if (blend > 0) {
    const Vec3 to = s.object().position() - l.position;
    const float d = glm::length(to);
    gain *= (1 - blend) + blend * distanceGain(d, s.minDistance, s.maxDistance);
    if (d > 1e-3f) pan = blend * kMaxPan * glm::dot(to / d, l.right);
  }
  VoiceParams p;
  p.gainLeft = gain * std::min(1.0f, 1 - pan);
  p.gainRight = gain * std::min(1.0f, 1 + pan);
  p.pitch = std::isfinite(s.pitch) && s.pitch > 0 ? s.pitch : 1.0f;
  p.loop = s.loop;
  return p;
}

void AudioDevice::update() {
  const Listener l = listener();
  // Forget sources that went away; their voices stop (one-shots play out).
  for (auto it = followed_.begin(); it != followed_.end();) {
    if (!it->second.source) {
      mixer_.stop(it->second.voice);
      it = followed_.erase(it);
    } else {
      ++it;
    }
  }
  for (AudioSource* s : engine_.findObjectsOfType<AudioSource>()) {
    if (!s->isActive()) continue;
    Followed& f = followed_[s];
    if (!f.source) {
      f.source = Ref<AudioSource>(s);
      f.oneShotsSeen = 0;
    }
    const VoiceParams params = paramsFor(*s, l);
    // The main clip.
    if (s->isPlaying()) {
      const bool restart = f.voice == 0 || s->playCount() != f.playCount || f.voiceClip != s->clip;
      if (restart) {
        mixer_.stop(f.voice);
        f.voice = 0;
        if (auto c = clip(s->clip)) f.voice = mixer_.start(c, params);
        f.playCount = s->playCount();
        f.voiceClip = s->clip;
        // A clip that cannot be played has run out at once.
        if (f.voice == 0 && !s->loop) s->clipFinished();
      } else if (!mixer_.playing(f.voice)) {
        f.voice = 0;
        if (s->loop) {
          // Looping voices do not end by themselves; stopped from outside, start again.
          if (auto c = clip(s->clip)) f.voice = mixer_.start(c, params);
        } else {
          s->clipFinished();
        }
      } else {
        mixer_.set(f.voice, params);
      }
    } else if (f.voice != 0) {
      mixer_.stop(f.voice);
      f.voice = 0;
    }
    f.playCount = s->playCount();
    // One-shots: each new one plays once at the source's settings of the moment.
    const auto& shots = s->oneShotClips();
    const std::uint64_t fresh = s->oneShotCount() - f.oneShotsSeen;
    const std::size_t first = shots.size() - static_cast<std::size_t>(std::min<std::uint64_t>(fresh, shots.size()));
    for (std::size_t i = first; i < shots.size(); ++i) {
      VoiceParams once = params;
      once.loop = false;
      if (auto c = clip(shots[i])) mixer_.start(c, once);
    }
    f.oneShotsSeen = s->oneShotCount();
  }
}

void AudioDevice::sceneUnloading() {
  mixer_.stopAll();
  followed_.clear();
}

void AudioDevice::componentInactive(Component& c) {
  // The entry stays, so the one-shots already played are not played again when
  // the source comes back.
  auto it = followed_.find(dynamic_cast<const AudioSource*>(&c));
  if (it == followed_.end()) return;
  mixer_.stop(it->second.voice);
  it->second.voice = 0;
}

}  // namespace qm
