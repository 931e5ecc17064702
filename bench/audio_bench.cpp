// Audio costs: mixing one device block, and the device following a scene's sources.
//
//   build/release/quillmoor_bench --benchmark_filter=Audio
//
// Target: a block of 1024 frames (23 ms of sound at 44100 Hz) with 32 playing
// voices mixed in under 1 ms, so the audio thread never starves on a busy frame.

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/platform_types.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace qm {
namespace {

void BM_AudioMixBlock(benchmark::State& state) {
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = 22050;
  clip->samples.resize(22050);
  for (std::size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = std::sin(static_cast<float>(i) * 0.05f);
  AudioMixer mixer(44100);
  for (int v = 0; v < state.range(0); ++v) mixer.start(clip, {0.5f, 0.5f, 0.7f + 0.01f * static_cast<float>(v), true});
  std::vector<float> out(2048);
  for (auto _ : state) {
    mixer.mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::to_string(state.range(0)) + " voices, 1024 frames");
}
BENCHMARK(BM_AudioMixBlock)->Arg(8)->Arg(32)->Arg(128);

// The end-of-frame follow-up of 200 3D sources, 50 of them playing.
void BM_AudioFollowSources(benchmark::State& state) {
  registerPlatformTypes();
  EngineConfig cfg;
  cfg.contentDir = QM_DEFAULT_CONTENT_DIR;
  cfg.dataDir = std::filesystem::temp_directory_path() / "quillmoor-audio-bench";
  Engine engine(cfg);
  AudioDevice& audio = engine.system<AudioDevice>();
  for (int i = 0; i < 200; ++i) {
    SceneObject& o = engine.createObject("S" + std::to_string(i));
    o.setPosition({static_cast<float>(i % 20) * 5, 0, static_cast<float>(i / 20) * 5});
    auto& s = o.addComponent<AudioSource>();
    s.clip = "engine";
    s.loop = true;
    s.spatialBlend = 1;
    if (i % 4 == 0) s.Play();
  }
  audio.update();
  for (auto _ : state) audio.update();
}
BENCHMARK(BM_AudioFollowSources);

}  // namespace
}  // namespace qm
