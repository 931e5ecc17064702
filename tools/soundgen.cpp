// Makes the game's sounds: quillmoor_soundgen DIR writes the WAV files of
// data/sounds into DIR. Every sound is synthesised here from tones and noise with
// a fixed seed, so the files are the same on every run (docs/audio.md).

#include "platform/audio/audio_clip.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using qm::AudioClip;

constexpr int kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;

// A small generator of our own, so the noise is the same with every library.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
  double next() {  // -1 .. 1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

std::vector<double> samples(double seconds) { return std::vector<double>(static_cast<std::size_t>(seconds * kRate)); }

double timeOf(std::size_t i) { return static_cast<double>(i) / kRate; }

// A two-pole resonant band-pass whose centre may move from sample to sample.
class BandPass {
 public:
  double process(double x, double centre, double q) {
    const double w = kTau * centre / kRate;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha, a1 = -2 * std::cos(w), a2 = 1 - alpha;
    const double y = (alpha * x - alpha * x2_ - a1 * y1_ - a2 * y2_) / a0;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// The band-pass over a whole buffer. `circular` runs it over the buffer twice and
// keeps the second pass, so a looping sound has no seam.
void bandPass(std::vector<double>& x, double centre, double q, bool circular) {
  BandPass f;
  std::vector<double> out(x.size());
  for (int pass = 0; pass < (circular ? 2 : 1); ++pass) {
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = f.process(x[i], centre, q);
  }
  x = std::move(out);
}

void normalise(std::vector<double>& x, double peak) {
  double m = 0;
  for (double v : x) m = std::max(m, std::abs(v));
  if (m > 0)
    for (double& v : x) v *= peak / m;
}

// Short fades at both ends of a one-shot against clicks.
void fadeEnds(std::vector<double>& x, double seconds) {
  const auto n = std::min(x.size() / 2, static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < n; ++i) {
    const double g = static_cast<double>(i) / static_cast<double>(n);
    x[i] *= g;
    x[x.size() - 1 - i] *= g;
  }
}

AudioClip clipOf(const std::vector<double>& x) {
  AudioClip c;
  c.sampleRate = kRate;
  c.samples.reserve(x.size());
  for (double v : x) c.samples.push_back(static_cast<float>(v));
  return c;
}

// The diesel engine at idle, one second that loops: firing pulses at 30 Hz with
// their harmonics and a rumble of band-passed noise. Every tone is a whole number
// of cycles per second, so the loop joins without a seam. The game raises the
// pitch with the engine speed.
std::vector<double> engine() {
  auto x = samples(1.0);
  Noise n(11);
  std::vector<double> rumble(x.size());
  for (double& v : rumble) v = n.next();
  bandPass(rumble, 180, 1.5, true);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = timeOf(i);
    double v = 0;
    const double harmonics[][2] = {{30, 1.0}, {60, 0.8}, {90, 0.55}, {120, 0.45}, {150, 0.25}, {240, 0.15}};
    for (const auto& h : harmonics) v += h[1] * std::sin(kTau * h[0] * t + h[0] * 0.01);
    // Each firing pulse: a sharp rise in level four times per revolution.
    const double phase = std::fmod(t * 30, 1.0);
    v *= 0.7 + 0.3 * std::exp(-phase * 6);
    x[i] = v + 1.6 * rumble[i];
  }
  normalise(x, 0.7);
  return x;
}

// Tyres skidding: a loop of noise around 1.4 kHz with a squeal that wavers.
std::vector<double> skid() {
  auto x = samples(1.0);
  Noise n(23);
  for (double& v : x) v = n.next();
  bandPass(x, 1400, 2.0, true);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = timeOf(i);
    const double squeal = std::sin(kTau * 1100 * t + 3.0 * std::sin(kTau * 4 * t));
    x[i] = x[i] * 2.5 + 0.35 * squeal;
  }
  normalise(x, 0.6);
  return x;
}

// A hit: a low thump, a burst of noise, and for metal a few ringing partials that
// are not harmonics of each other.
std::vector<double> crash(bool metal, std::uint32_t seed) {
  auto x = samples(metal ? 0.9 : 0.6);
  Noise n(seed);
  std::vector<double> burst(x.size());
  for (double& v : burst) v = n.next();
  bandPass(burst, metal ? 2200 : 900, 0.7, false);
  const double partials[][3] = {{430, 0.5, 5}, {1130, 0.4, 7}, {1710, 0.35, 9}, {2650, 0.25, 12}};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = timeOf(i);
    double v = 1.2 * std::sin(kTau * (70 - 30 * t) * t) * std::exp(-t * 12);
    v += 2.5 * burst[i] * std::exp(-t * (metal ? 14 : 20));
    if (metal)
      for (const auto& p : partials) v += p[1] * std::sin(kTau * p[0] * t) * std::exp(-t * p[2]);
    x[i] = v;
  }
  normalise(x, 0.9);
  fadeEnds(x, 0.003);
  return x;
}

// Picking something up: two bright tones, a fifth apart, one after the other.
std::vector<double> pick() {
  auto x = samples(0.4);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = timeOf(i);
    double v = std::sin(kTau * 880 * t) * std::exp(-t * 9);
    if (t > 0.08) v += std::sin(kTau * 1320 * (t - 0.08)) * std::exp(-(t - 0.08) * 8);
    x[i] = v + 0.2 * std::sin(kTau * 2640 * t) * std::exp(-t * 20);
  }
  normalise(x, 0.7);
  fadeEnds(x, 0.003);
  return x;
}

// Throwing a bin into the truck: a whoosh whose band rises and falls, then a
// hollow thud as it lands.
std::vector<double> throwing() {
  auto x = samples(0.7);
  Noise n(37);
  // The whoosh: noise through a band that sweeps up and back down.
  BandPass f;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = timeOf(i);
    x[i] = f.process(n.next(), 400 + 1600 * std::sin(std::numbers::pi * std::min(t / 0.45, 1.0)), 1.2);
  }
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = timeOf(i);
    const double swell = t < 0.45 ? std::sin(std::numbers::pi * t / 0.45) : 0.0;
    double v = 2.0 * x[i] * swell;
    if (t > 0.45) {
      const double u = t - 0.45;
      v += std::sin(kTau * 95 * u) * std::exp(-u * 18) + 0.4 * std::sin(kTau * 210 * u) * std::exp(-u * 25);
    }
    x[i] = v;
  }
  normalise(x, 0.8);
  fadeEnds(x, 0.003);
  return x;
}

// A user-interface click: a very short tick.
std::vector<double> click() {
  auto x = samples(0.04);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = timeOf(i);
    x[i] = std::sin(kTau * 1800 * t) * std::exp(-t * 180) + 0.4 * std::sin(kTau * 3600 * t) * std::exp(-t * 300);
  }
  normalise(x, 0.6);
  fadeEnds(x, 0.001);
  return x;
}

struct Sound {
  const char* file;
  std::function<std::vector<double>()> make;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillmoor_soundgen DIR\nwrites the game's sounds (WAV files) into DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const Sound sounds[] = {
      {"engine.wav", engine},
      {"skid.wav", skid},
      {"crash.wav", [] { return crash(false, 41); }},
      {"crash_metal.wav", [] { return crash(true, 43); }},
      {"pick.wav", pick},
      {"throw.wav", throwing},
      {"click.wav", click},
  };
  try {
    std::filesystem::create_directories(dir);
    for (const Sound& s : sounds) {
      qm::writeWav(dir / s.file, clipOf(s.make()));
      std::printf("%s\n", (dir / s.file).string().c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmoor_soundgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
