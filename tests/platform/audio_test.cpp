// Sound: the WAV files, the mixer, the device following the scene's sources, and
// the output through SDL's disk driver.

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <thread>

namespace qm {
namespace {

// A 440 Hz mono sine. The rate sets both the stored sample rate and the number of samples, so
// tone(0.1) holds 4410 samples and tone(0.1, 22050) holds 2205, and both last a tenth of a second.
std::shared_ptr<const AudioClip> tone(double seconds, int rate = 44100, float level = 0.5f) {
  auto c = std::make_shared<AudioClip>();
  c->sampleRate = rate;
  c->samples.resize(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < c->samples.size(); ++i)
    c->samples[i] = level * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
  return c;
}

// both() is the louder of the two channels, so a result of 0 means that neither channel carries
// sound.
struct Levels {
  float left = 0, right = 0;
  float both() const { return std::max(left, right); }
};

// Root mean square of each channel over `frames` mixed frames.
Levels mixLevels(AudioMixer& m, std::size_t frames = 2048) {
  // The mixer writes interleaved stereo, left then right, so the buffer needs two floats for each
  // frame.
  std::vector<float> out(frames * 2);
  // Mixing also moves the voices on, so the tests call this to let time pass as well as to
  // measure: 44100 frames are one second of a 44100 Hz mixer.
  m.mix(out.data(), frames);
  double l = 0, r = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    l += out[2 * i] * out[2 * i];
    r += out[2 * i + 1] * out[2 * i + 1];
  }
  return {static_cast<float>(std::sqrt(l / frames)), static_cast<float>(std::sqrt(r / frames))};
}

TEST(AudioMixer, PlaysLoopsEndsAndStops) {
  AudioMixer m(44100);
  // The braces hold two channel gains, the pitch and whether the voice loops.
  const auto id = m.start(tone(0.1), {1, 1, 1, false});
  // A sine of amplitude 0.5 has a root mean square of about 0.35, so 0.2 leaves room for a soft
  // start.
  EXPECT_GT(mixLevels(m).both(), 0.2f);
  mixLevels(m, 4410);  // past the end of the clip
  EXPECT_FALSE(m.playing(id));
  EXPECT_EQ(mixLevels(m).both(), 0.0f);

  const auto looped = m.start(tone(0.01), {1, 1, 1, true});
  // The clip has 441 samples, so one second goes round it 100 times; a voice that did not loop
  // would be long gone.
  mixLevels(m, 44100);
  EXPECT_TRUE(m.playing(looped));
  EXPECT_GT(mixLevels(m).both(), 0.2f);
  m.set(looped, {0, 0, 1, true});
  mixLevels(m);  // the gain glides down over one block
  EXPECT_EQ(mixLevels(m).both(), 0.0f);
  m.stop(looped);
  // Stopping takes effect without another mix, and the first voice, which ran out by itself, no
  // longer counts either.
  EXPECT_EQ(m.voiceCount(), 0u);
}

TEST(AudioMixer, PitchSpeedsUpAndRatesAreConverted) {
  struct Case {
    int clipRate;
    float pitch;
    // The clip's samples divided by the samples read for each output frame. For 22050 Hz at pitch
    // 0.5 that is 2205 / (22050 / 44100 * 0.5) = 8820.
    std::size_t framesToEnd;  // at 44100 Hz
  };
  const Case cases[] = {{44100, 1, 4410}, {44100, 2, 2205}, {22050, 1, 4410}, {22050, 0.5f, 8820}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clipRate) + " Hz at pitch " + std::to_string(c.pitch));
    AudioMixer m(44100);
    const auto id = m.start(tone(0.1, c.clipRate), {1, 1, c.pitch, false});
    // Checked 50 frames before the computed end and 50 after it, so rounding in the resampling
    // does not matter.
    mixLevels(m, c.framesToEnd - 50);
    EXPECT_TRUE(m.playing(id));
    mixLevels(m, 100);
    EXPECT_FALSE(m.playing(id));
  }
}

TEST(AudioMixer, LoudVoicesAreClippedNotWrapped) {
  AudioMixer m(44100);
  // Eight equal tones in step add up to a peak of about 7.2, far beyond the output range.
  for (int i = 0; i < 8; ++i) m.start(tone(0.1, 44100, 0.9f), {1, 1, 1, false});
  std::vector<float> out(1024);
  m.mix(out.data(), 512);
  for (float v : out) {
    EXPECT_LE(v, 1.0f);
    EXPECT_GE(v, -1.0f);
  }
}

// The arguments are distance, minimum distance and range. Up to the minimum the gain is 1, beyond
// it minimum / distance, as in 1 / 4 = 0.25, and from the range on it is exactly 0.
TEST(AudioDistance, FallsOffWithDistanceAndEndsAtTheRange) {
  EXPECT_EQ(distanceGain(0.5f, 1, 100), 1.0f);
  EXPECT_EQ(distanceGain(1, 1, 100), 1.0f);
  EXPECT_FLOAT_EQ(distanceGain(4, 1, 100), 0.25f);
  EXPECT_EQ(distanceGain(100, 1, 100), 0.0f);
  EXPECT_EQ(distanceGain(1e6f, 1, 100), 0.0f);
  // NaN compares false with everything, so it needs handling that a plain range check does not
  // give; the result must be silence.
  EXPECT_EQ(distanceGain(NAN, 1, 100), 0.0f);
  // Starts above the highest possible gain so that the first comparison holds.
  float last = 2;
  for (float d = 0; d < 120; d += 0.5f) {
    const float g = distanceGain(d, 2, 100);
    // Equal neighbours are allowed, because the curve is flat inside the minimum distance and
    // again past the range.
    EXPECT_LE(g, last) << d;
    last = g;
  }
}

// A bare name is looked up as a .wav under sounds/, while a relative path is taken from the
// content root as it stands. A name that is refused gives an empty path, which callers have to
// check for.
TEST(AudioClipFiles, ClipNamesAndPaths) {
  const std::filesystem::path root = "/content";
  EXPECT_EQ(clipPath(root, "engine"), root / "sounds/engine.wav");
  EXPECT_EQ(clipPath(root, "sounds/engine.wav"), root / "sounds/engine.wav");
  EXPECT_EQ(clipPath(root, "music/yard.wav"), root / "music/yard.wav");
  // Refused are an empty name, climbing out with "..", also from the middle of a path, an absolute
  // path and a backslash.
  for (const char* bad : {"", "../secret.wav", "sounds/../../x.wav", "/etc/passwd", "a\\b.wav"}) {
    EXPECT_TRUE(clipPath(root, bad).empty()) << bad;
  }
}

TEST(AudioClipFiles, ReadsWhatItWritesAndRefusesBadFiles) {
  const std::filesystem::path dir = test::freshDataDir();
  AudioClip c;
  c.sampleRate = 22050;
  // Includes both ends of the range, where a conversion to integers could overflow and flip the
  // sign.
  c.samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f};
  writeWav(dir / "a.wav", c);
  const AudioClip back = readWav(dir / "a.wav");
  EXPECT_EQ(back.sampleRate, 22050);
  ASSERT_EQ(back.samples.size(), c.samples.size());
  for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(back.samples[i], c.samples[i], 1e-4f);

  // A stereo 8-bit file is mixed down.
  std::vector<unsigned char> stereo = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                       16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xac, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 8, 0,
                                       'd', 'a', 't', 'a', 4, 0, 0, 0, 255, 128, 0, 128};
  // Each stereo pair becomes one sample, the mean of its channels, so a loud channel beside a
  // silent one comes out at half. One 8-bit step is about 0.008, hence the wider tolerance.
  const AudioClip mixed = parseWav(stereo, "stereo");
  ASSERT_EQ(mixed.samples.size(), 2u);
  EXPECT_NEAR(mixed.samples[0], 0.5f, 0.01f);
  EXPECT_NEAR(mixed.samples[1], -0.5f, 0.01f);

  struct Bad {
    std::vector<unsigned char> bytes;
    const char* what;
  };
  std::vector<unsigned char> threeChannels = stereo;
  threeChannels[22] = 3;
  // Cut off before the data chunk, so the format is still readable but there are no samples to go
  // with it.
  std::vector<unsigned char> noData(stereo.begin(), stereo.begin() + 36);
  const Bad bad[] = {{{}, "not a WAV file"},
                     {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
                     {threeChannels, "3 channels"},
                     {noData, "no data chunk"}};
  for (const Bad& b : bad) {
    try {
      parseWav(b.bytes, "x.wav");
      // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << "accepted: " << b.what;
    } catch (const std::runtime_error& e) {
      // The message has to name the file as well as what is wrong with it.
      EXPECT_NE(std::string(e.what()).find("x.wav: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(b.what), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(readWav(dir / "missing.wav"), std::runtime_error);
}

// The shipped sounds are what the generator makes.
TEST(AudioClipFiles, ShippedSoundsComeFromTheGenerator) {
  const std::filesystem::path dir = test::freshDataDir();
  const test::ProcessResult r = test::runProcess({QM_SOUNDGEN_EXE, (dir / "sounds").string()}, dir / "log.txt");
  // Asserted, because the directory iterator below would throw if the generator had written
  // nothing.
  ASSERT_EQ(r.status, 0) << r.output;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "sounds")) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    const AudioClip made = readWav(entry.path());
    // Paired by file name; readWav throws if no shipped sound has that name.
    const AudioClip shipped = readWav(test::contentDir() / "sounds" / entry.path().filename());
    // The sizes must agree before the loop below indexes both arrays with the same counter.
    ASSERT_EQ(made.samples.size(), shipped.samples.size());
    float worst = 0;
    for (std::size_t i = 0; i < made.samples.size(); ++i)
      worst = std::max(worst, std::abs(made.samples[i] - shipped.samples[i]));
    EXPECT_LT(worst, 1e-3f);
  }
  // Without a lower bound an empty output directory would pass, since the loop would compare
  // nothing.
  EXPECT_GE(files, 7);
}

// ---- the device following a scene ------------------------------------------------------

class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.contentDir = test::contentDir();
    cfg.dataDir = test::freshDataDir();
    engine = std::make_unique<Engine>(cfg);
    // Keeps the log off the console; the lines are still recorded for the count() and contains()
    // checks.
    engine->log().echoTo(nullptr);
    audio();
  }
  // The argument is the JSON text of one or more objects, separated by commas and without a
  // trailing one, because it is pasted between the listener and the closing bracket.
  void scene(const std::string& sources) {
    test::loadScene(*engine, R"({"objects": [
      {"name": "Listener", "tag": "MainCamera", "components": [{"type": "Camera"}]},)" + sources + "]}");
  }
  // The object must have an AudioSource, as the pointer is dereferenced unchecked.
  AudioSource& source(const std::string& path) {
    return *test::objectAt(*engine, path).getComponent<AudioSource>();
  }
  // One frame, then two blocks mixed (the first lets gains glide to their values).
  Levels frameAndMix() {
    // The frame has to come first: it carries the state of the sources over to the mixer. With no
    // output open, the mixer advances only when a test mixes.
    engine->frame(1.0 / 60);
    mixLevels(audio().mixer(), 1024);
    return mixLevels(audio().mixer(), 1024);
  }
  AudioDevice& audio() { return engine->system<AudioDevice>(); }

  std::unique_ptr<Engine> engine;
};

TEST_F(AudioDeviceTest, ASourcePlaysWithTheMasterVolumeAndMute) {
  scene(R"({"name": "Engine", "components": [{"type": "AudioSource", "clip": "engine", "loop": true}]})");
  const float full = frameAndMix().both();
  EXPECT_GT(full, 0.05f);

  // The game's sound switch: master volume 0 is silence, 1 is back.
  setMasterVolume(*engine, 0);
  EXPECT_EQ(frameAndMix().both(), 0.0f);
  setMasterVolume(*engine, 1);
  // The loop is measured at a later place, where its loudness differs, so only the rough level is
  // compared.
  EXPECT_NEAR(frameAndMix().both(), full, full * 0.5f);

  source("Engine").setVolume(0.25f);
  EXPECT_LT(frameAndMix().both(), full * 0.5f);
  source("Engine").mute = true;
  EXPECT_EQ(frameAndMix().both(), 0.0f);
  // Unmuted before stopping, so that the silence checked next can only come from Stop.
  source("Engine").mute = false;
  source("Engine").Stop();
  EXPECT_EQ(frameAndMix().both(), 0.0f);
  // Hidden sources go quiet too.
  source("Engine").Play();
  // Shows that the source is audible again, so the silence that follows is due to hiding it.
  EXPECT_GT(frameAndMix().both(), 0.0f);
  test::objectAt(*engine, "Engine").setShown(false);
  EXPECT_EQ(frameAndMix().both(), 0.0f);
}

TEST_F(AudioDeviceTest, ThreeDSourcesFallOffWithDistanceAndPan) {
  scene(R"({"name": "Near", "position": [0, 0, 2],
            "components": [{"type": "AudioSource", "clip": "engine", "loop": true, "spatialBlend": 1,
                            "minDistance": 2, "maxDistance": 200}]},
           {"name": "Far", "position": [0, 0, 60],
            "components": [{"type": "AudioSource", "clip": "engine", "loop": true, "spatialBlend": 1,
                            "minDistance": 2, "maxDistance": 200, "playOnAwake": false}]})");
  const float near = frameAndMix().both();
  // Stopped so that the next measurement holds the far source alone.
  source("Near").Stop();
  source("Far").Play();
  const float far = frameAndMix().both();
  EXPECT_GT(near, 0.05f);
  EXPECT_GT(far, 0.0f);
  // Near stands at its minimum distance and has gain 1; Far gets 2 / 60, about 0.03, well under a
  // tenth.
  EXPECT_LT(far, near * 0.1f);

  // Out of range: silent. To the right of the listener: louder on the right.
  test::objectAt(*engine, "Far").setPosition({0, 0, 250});
  EXPECT_EQ(frameAndMix().both(), 0.0f);
  test::objectAt(*engine, "Far").setPosition({5, 0, 0});
  const Levels side = frameAndMix();
  EXPECT_GT(side.right, side.left * 1.5f);
  // The listener follows the main camera: turned round, the sound is on its left.
  test::objectAt(*engine, "Listener").setRotation(quatFromEuler({0, 180, 0}));
  const Levels turned = frameAndMix();
  EXPECT_GT(turned.left, turned.right * 1.5f);
}

TEST_F(AudioDeviceTest, ClipsRunOutOneShotsPlayOnceAndPitchFollows) {
  scene(R"({"name": "Pick", "components": [{"type": "AudioSource", "clip": "sounds/pick.wav"}]},
           {"name": "Horn", "components": [{"type": "AudioSource", "clip": "engine", "playOnAwake": false}]})");
  EXPECT_GT(frameAndMix().both(), 0.0f);
  EXPECT_TRUE(source("Pick").isPlaying());
  // pick.wav lasts 0.4 s.
  for (int i = 0; i < 30; ++i) {
    engine->frame(1.0 / 60);
    // 735 frames are one sixtieth of a second at 44100 Hz, so sound and game keep step and 30
    // rounds make 0.5 s.
    mixLevels(audio().mixer(), 735);
  }
  // One more frame lets the device see that the voice has ended and pass that on to the source.
  engine->frame(1.0 / 60);
  EXPECT_FALSE(source("Pick").isPlaying());
  EXPECT_EQ(audio().mixer().voiceCount(), 0u);

  source("Horn").PlayOneShot("click");
  source("Horn").PlayOneShot("crash_metal");
  engine->frame(1.0 / 60);
  EXPECT_EQ(audio().mixer().voiceCount(), 2u);
  // One-shots have voices of their own and do not make the source count as playing.
  EXPECT_FALSE(source("Horn").isPlaying());
  // Already played: the same one-shots do not start again.
  engine->frame(1.0 / 60);
  EXPECT_EQ(audio().mixer().voiceCount(), 2u);
  mixLevels(audio().mixer(), 44100);
  EXPECT_EQ(audio().mixer().voiceCount(), 0u);

  // Pitch: the engine loop at pitch 2 ends in half the time.
  source("Horn").pitch = 2;
  source("Horn").Play();
  engine->frame(1.0 / 60);
  // The clip lasts one second, so at pitch 2 it ends after 22050 frames. This stops 1000 short of
  // that, and the next mix goes 1000 past it.
  mixLevels(audio().mixer(), 44100 / 2 - 1000);
  engine->frame(1.0 / 60);
  EXPECT_TRUE(source("Horn").isPlaying());
  mixLevels(audio().mixer(), 2000);
  engine->frame(1.0 / 60);
  EXPECT_FALSE(source("Horn").isPlaying());
}

TEST_F(AudioDeviceTest, AMissingClipWarnsOnceAndIsSilent) {
  scene(R"({"name": "A", "components": [{"type": "AudioSource", "clip": "no-such-sound", "loop": true}]},
           {"name": "B", "components": [{"type": "AudioSource", "clip": "../../etc/passwd"}]})");
  EXPECT_EQ(frameAndMix().both(), 0.0f);
  frameAndMix();
  // Two frames have run by now, so the count shows one warning for each of the two sources and
  // none repeated for each frame.
  EXPECT_EQ(engine->log().count(LogLevel::Warning), 2u);
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "sounds/no-such-sound.wav"));
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "not a name or path under the content directory"));
  EXPECT_FALSE(source("B").isPlaying());
}

TEST_F(AudioDeviceTest, NoDeviceIsSilenceAndOneLine) {
  scene(R"({"name": "A", "components": [{"type": "AudioSource", "clip": "engine", "loop": true}]})");
  EXPECT_FALSE(audio().open("no-such-driver"));
  EXPECT_FALSE(audio().isOpen());
  // Having no sound output is reported as information, not as a warning, and the frame below must
  // not add one.
  EXPECT_EQ(engine->log().count(LogLevel::Info), 1u);
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "silent"));
  engine->frame(1.0 / 60);
  EXPECT_EQ(engine->log().count(LogLevel::Warning) + engine->log().count(LogLevel::Error), 0u);
}

// The real output path: SDL's disk driver writes what the device's callback mixes.
TEST_F(AudioDeviceTest, TheDiskDriverReceivesTheMix) {
  const std::filesystem::path out = test::freshDataDir() / "out.raw";
  // SDL reads these variables when the driver opens, so they must be set before open().
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  scene(R"({"name": "A", "components": [{"type": "AudioSource", "clip": "engine", "loop": true}]})");
  ASSERT_TRUE(audio().open("disk"));
  EXPECT_EQ(audio().driverName(), "disk");
  EXPECT_TRUE(engine->log().contains(LogLevel::Info, "audio: driver disk"));
  // Starts the voice; the driver's own thread then pulls the mix while the test sleeps.
  engine->frame(1.0 / 60);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Closed before the file is read, so that nothing is still being written to it.
  audio().close();
  // The environment belongs to the whole process, so later tests would otherwise inherit the
  // settings.
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");

  std::ifstream f(out, std::ios::binary);
  std::vector<float> samples;
  float v;
  while (f.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
  // 4096 floats are 2048 stereo frames, enough to show that the callback ran repeatedly.
  ASSERT_GT(samples.size(), 4096u);
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  // Silence would also fill the file, so the peak shows that the source was in the mix.
  EXPECT_GT(peak, 0.1f);
}

}  // namespace
}  // namespace qm
