// Replays: the file (round trip; damaged, cut and crafted files give a clear
// error, never a crash), and recording a run and playing it back step for step.

#include "platform/core/digest.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/replay/replay.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <bit>
#include <cstring>
#include <fstream>

namespace qm::test {
namespace {

using ::testing::HasSubstr;

// A file with a bit of everything the input stream can hold.
ReplayFile sampleFile() {
  ReplayFile f;
  f.gameVersion = "1.2.3";
  f.contentDigest = 0x0123456789abcdefull;
  f.scene = "Yard";
  f.mode = "LEVEL";
  f.level = 7;
  f.random.seed = 99;
  f.random.s[0] = 1;
  f.random.s[3] = 0xdeadbeef;
  f.clock.clock.time = 12.5;
  f.clock.fixedTime = 12.48;
  // A third of a step has no exact binary form, so an accumulator rounded on its way to the file
  // would fail the exact comparison in the round trip.
  f.clock.fixedAccumulator = 0.02 / 3;
  f.clock.clock.frameCount = 600;
  f.qualityLevel = 4;
  f.settings = {{"ads", "never"}};
  f.statics = {{"Session.level", "7"}, {"Session.name", "\"a b\""}};
  f.keptTemplates = {"Owner"};
  // The length is given because the bytes begin with a zero, where a plain literal would stop.
  // Three control bytes and six letters make 9.
  f.dataFiles = {{"GameState.Gd", std::string("\0\1\2binary", 9)}};

  ReplayFrame frame;
  frame.realSeconds = 1.0 / 60;  // not whole microseconds: kept as raw bits
  frame.actions = {{ReplayAction::Kind::LoadScene, "", "", "Yard", ""}};
  f.frames.push_back(frame);
  frame.actions.clear();
  for (int i = 0; i < 300; ++i) f.frames.push_back(frame);  // a run of repeats
  frame.realSeconds = 0.04;
  frame.input.down = 1u << 3;
  frame.input.wentDown = 1u << 3;
  frame.input.axes = {{"Steering", -0.25f}, {"Throttle", 1.0f}};
  frame.input.pointer = {640.5f, 360.25f};
  frame.input.pointerDown = true;
  frame.input.touches = {Touch{0, {1, 2}, {3, 4}, TouchPhase::Moved}, Touch{-3, {5, 6}, {0, 0}, TouchPhase::Ended}};
  frame.actions = {{ReplayAction::Kind::Call, "0/2/1", "Button", "click", "[]"},
                   {ReplayAction::Kind::Set, "", "Session", "level", "8"}};
  f.frames.push_back(frame);
  frame.actions.clear();
  frame.input.wentDown = 0;
  frame.input.axes = {{"Brake", 0.5f}, {"Steering", -0.25f}, {"Throttle", 1.0f}};
  frame.input.touches.pop_back();
  f.frames.push_back(frame);
  f.finalActions = {{ReplayAction::Kind::TimeScale, "", "", "", "0.5"}};
  // The cast keeps the low 16 bits: 67 * 977 is 65459 and still fits, 68 * 977 is 66436 and
  // becomes 900.
  for (int i = 0; i < 120; ++i) f.stepDigests.push_back(static_cast<std::uint16_t>(i * 977));
  f.checkpoints = {11, 22};
  f.trackFromStep = 5;
  f.track = {TrackSample{{1.5f, -2.25f, 300.125f}, {1, 0, 0, 0}},
             TrackSample{{1.75f, -2.0f, 301.0f}, glm::normalize(Quat(0.9f, 0.1f, 0.3f, 0.0f))}};
  f.finalDigest = 0xfeedfacecafebeefull;
  f.outcome = "won";
  f.playSeconds = 61.25;
  return f;
}

// Writes a file whose checksum is right whatever its body holds.
std::string signedBody(std::string body) {
  // The digest covers the body alone and its 8 raw bytes go at the end. With a matching checksum a
  // crafted file gets past that check, and a test reaches the error it is after.
  Digest d;
  d.bytes(body.data(), body.size());
  const std::uint64_t v = d.value();
  body.append(reinterpret_cast<const char*>(&v), 8);
  return body;
}

// Gives the decoder's message, or no text when the bytes are accepted, so a HasSubstr check fails
// on a bad file that was let through. Another exception than ReplayError leaves the helper and
// fails the test.
std::string errorOf(std::string_view bytes) {
  try {
    decodeReplay(bytes, "t.qmr");
  } catch (const ReplayError& e) {
    return e.what();
  }
  return "";
}

TEST(ReplayFileTest, WhatIsWrittenReadsBackTheSame) {
  const ReplayFile f = sampleFile();
  const ReplayFile r = decodeReplay(encodeReplay(f), "t.qmr");
  EXPECT_EQ(r.gameVersion, f.gameVersion);
  EXPECT_EQ(r.contentDigest, f.contentDigest);
  EXPECT_EQ(r.scene, f.scene);
  EXPECT_EQ(r.level, 7);
  EXPECT_EQ(r.random.s[3], 0xdeadbeefu);
  EXPECT_EQ(r.clock.fixedAccumulator, f.clock.fixedAccumulator);
  EXPECT_EQ(r.clock.clock.frameCount, 600u);
  EXPECT_EQ(r.settings, f.settings);
  EXPECT_EQ(r.statics, f.statics);
  EXPECT_EQ(r.keptTemplates, f.keptTemplates);
  EXPECT_EQ(r.dataFiles, f.dataFiles);
  ASSERT_EQ(r.frames.size(), f.frames.size());
  for (std::size_t i = 0; i < f.frames.size(); ++i) {
    const ReplayFrame& a = f.frames[i];
    const ReplayFrame& b = r.frames[i];
    // Compares the bits, not the values: 1.0 / 60 must return unrounded, and a plain comparison
    // would also let 0.0 pass for -0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.realSeconds), std::bit_cast<std::uint64_t>(b.realSeconds)) << i;
    EXPECT_EQ(a.input.down, b.input.down) << i;
    EXPECT_EQ(a.input.wentDown, b.input.wentDown) << i;
    EXPECT_EQ(a.input.axes, b.input.axes) << i;
    EXPECT_EQ(a.input.pointerDown, b.input.pointerDown) << i;
    EXPECT_EQ(a.input.pointer.x, b.input.pointer.x) << i;
    ASSERT_EQ(a.input.touches.size(), b.input.touches.size()) << i;
    for (std::size_t t = 0; t < a.input.touches.size(); ++t) {
      EXPECT_EQ(a.input.touches[t].id, b.input.touches[t].id);
      EXPECT_EQ(a.input.touches[t].phase, b.input.touches[t].phase);
      EXPECT_EQ(a.input.touches[t].deltaPosition.y, b.input.touches[t].deltaPosition.y);
    }
    EXPECT_EQ(a.actions, b.actions) << i;
  }
  EXPECT_EQ(r.finalActions, f.finalActions);
  EXPECT_EQ(r.stepDigests, f.stepDigests);
  EXPECT_EQ(r.checkpoints, f.checkpoints);
  EXPECT_EQ(r.trackFromStep, 5u);
  ASSERT_EQ(r.track.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The track is checked within a tolerance, unlike the clock and the frame times. For
    // rotations, q and -q are the same turn, so the absolute dot product is compared with 1.
    EXPECT_NEAR(glm::length(r.track[i].position - f.track[i].position), 0, 1e-3) << i;
    EXPECT_NEAR(std::abs(glm::dot(r.track[i].rotation, f.track[i].rotation)), 1, 1e-4) << i;
  }
  EXPECT_EQ(r.finalDigest, f.finalDigest);
  EXPECT_EQ(r.outcome, "won");
  EXPECT_EQ(r.playSeconds, 61.25);
}

TEST(ReplayFileTest, RepeatedFramesCostNothingButTheirCount) {
  ReplayFile f = sampleFile();
  const std::size_t before = encodeReplay(f).size();
  // frames[1] is the first of the 300 repeats, so the run grows to 100300 equal frames while the
  // file may grow by two bytes at most. Passing an element of the vector itself is allowed: this
  // form of insert must cope with it.
  f.frames.insert(f.frames.begin() + 1, 100000, f.frames[1]);
  EXPECT_LE(encodeReplay(f).size(), before + 2);
}

TEST(ReplayFileTest, EveryCutAndEveryFlippedByteIsAClearError) {
  const std::string good = encodeReplay(sampleFile());
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::string e = errorOf(std::string_view(good).substr(0, n));
    EXPECT_THAT(e, HasSubstr("replay 't.qmr': ")) << "cut to " << n << " bytes";
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ 0x20);
    EXPECT_THAT(errorOf(bad), HasSubstr("replay 't.qmr': ")) << "byte " << i << " flipped";
  }
}

TEST(ReplayFileTest, BadFilesSayWhatIsWrong) {
  const std::string good = encodeReplay(sampleFile());
  const std::string magic = "QMREPLAY";
  // The length 4 is needed: the version is a little-endian 32-bit 1, and a literal alone would end
  // at its first zero byte.
  const std::string v1("\1\0\0\0", 4);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // After magic and version, a section is a tag, a length and a body; escapes without an x are
  // octal. The huge count is section 4 with 6 bytes, of which FF FF FF FF 0F, at 7 bits a byte,
  // gives 28 one bits plus 15 << 28, or 4294967295. The last case has length \13, that is 11:
  // eleven bytes carry 77 bits, more than 64.
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"another kind of file", "PNG\r\n-and-more-bytes", "not a replay file"},
      {"a later format", signedBody(magic + std::string("\2\0\0\0", 4)), "replay format version 2; this game reads version 1"},
      {"only the magic", magic, "cut short"},
      {"a wrong checksum", good.substr(0, good.size() - 1) + "x", "damaged or cut short"},
      {"no sections", signedBody(magic + v1), "the header is missing"},
      {"a section past the end", signedBody(magic + v1 + "\1\x7f"), "the header runs past the end"},
      {"a section twice", signedBody(magic + v1 + std::string("\5\2\0\0\5\2\0\0", 8)), "the path comes twice"},
      {"a header cut inside", signedBody(magic + v1 + std::string("\1\2\5a", 4)), "text of 5 bytes runs past the end"},
      {"a huge count", signedBody(magic + v1 + std::string("\4\6\xff\xff\xff\xff\x0f\0", 8)),
       "count of 4294967295 step digests cannot fit"},
      {"a number past 64 bits",
       signedBody(magic + v1 + std::string("\4\13\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 13)),
       "a number runs past 64 bits"},
  };
  for (const Case& c : cases) EXPECT_THAT(errorOf(c.bytes), HasSubstr(c.message)) << c.what;
}

TEST(ReplayFileTest, AFileThatCannotBeWrittenLeavesNothingBehind) {
  const std::filesystem::path dir = freshDataDir();
  {
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the write below tries to use it as a folder.
    std::ofstream(dir / "plain-file") << "x";
  }
  const std::filesystem::path target = dir / "plain-file" / "run.qmr";  // a folder that is a file
  try {
    writeReplayFile(target, sampleFile());
    FAIL() << "written";
  } catch (const ReplayError& e) {
    EXPECT_THAT(e.what(), HasSubstr("cannot write the replay '" + target.string() + "'"));
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  writeReplayFile(dir / "run.qmr", sampleFile());
  EXPECT_EQ(readReplayFile(dir / "run.qmr").outcome, "won");
  EXPECT_FALSE(std::filesystem::exists(dir / "run.qmr.part"));
}

// Pushes its body while W is held and steers it with the "Steering" axis: the run
// depends on input, frame by frame.
class InputPusher : public Component {
 public:
  float force = 400;
  // Reads the input on each fixed step, so a change shows in the next step's motion. In the
  // recorded run the force is (0, 0, 400) at first, (200, 0, 400) once the axis is 0.5 and (450,
  // 0, 900) after the Set action.
  void onFixedUpdate(float) override {
    auto* body = object().getComponent<RigidBody>();
    const Input& in = engine().input();
    if (in.isDown(Key::W)) body->addForce(Vec3(in.axis("Steering") * force, 0, force));
  }
  static void reflect(TypeBuilder<InputPusher>& t) { t.field("force", &InputPusher::force); }
};

constexpr const char* kYard = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "Crate", "position": [0, 0.6, 0], "components": [{"type": "RigidBody", "mass": 20},
    {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "InputPusher"}]}]})";

class ReplayRun : public ::testing::Test {
 protected:
  void SetUp() override { Registry::global().add<InputPusher>("InputPusher"); }

  // Records 120 frames: W held from frame 20 to 80, the axis moved at 50, and the
  // pusher's force changed from outside at frame 60.
  ReplayFile record() {
    auto engine = makeEngine(7);
    loadScene(*engine, kYard, "Yard");
    ReplayStart start;
    start.contentDir = testDataDir() / "materials";
    // The recorder is made after the load and before the first frame, so the run starts from the
    // freshly loaded yard, which play() sets up again.
    ReplayRecorder recorder(*engine, start);
    for (int i = 0; i < 120; ++i) {
      if (i == 20) engine->input().press(Key::W);
      if (i == 50) engine->input().setAxis("Steering", 0.5f);
      if (i == 60) {
        performReplayAction(*engine, {ReplayAction::Kind::Set, placeOf(objectAt(*engine, "Crate")), "InputPusher",
                                      "force", "900"});
      }
      if (i == 80) engine->input().release(Key::W);
      // Both lengths are under the 0.02 s step, so some frames run no step. In all it is 40 *
      // 0.016 + 80 * 0.017 = 2 s, about 100 steps.
      engine->frame(i % 3 == 0 ? 0.016 : 0.017);
    }
    crateAtEnd = objectAt(*engine, "Crate").position();
    return recorder.finish("pushed");
  }

  struct ReplayCheckResult {
    bool same;
    // The first step at which the runs differ, counted from 1; 0 when they agree.
    std::uint64_t partedAt;
    Vec3 crate;
  };
  // Plays the file on an engine with the yard loaded the same way.
  ReplayCheckResult play(const ReplayFile& file) {
    auto engine = makeEngine(1);  // another seed: the file's random state wins
    loadScene(*engine, kYard, "Yard");
    engine->restoreClock(ClockState{});
    ReplayPlayer player(*engine, file);
    // The order matters: start() before the first frame, then frames to the end, and finish()
    // before matches() and partedAtStep() are read.
    player.start();
    while (!player.atEnd()) player.stepFrame();
    player.finish();
    return {player.matches(), player.partedAtStep(), objectAt(*engine, "Crate").position()};
  }
  Vec3 crateAtEnd{0, 0, 0};
};

TEST_F(ReplayRun, APlaybackIsTheRecordedRun) {
  const ReplayFile file = record();
  EXPECT_EQ(file.frames.size(), 120u);
  EXPECT_GT(file.steps(), 90u);
  EXPECT_GT(crateAtEnd.z, 1.0f);  // the input moved it
  const auto r = play(decodeReplay(encodeReplay(file), "t.qmr"));
  EXPECT_TRUE(r.same);
  EXPECT_EQ(r.partedAt, 0u);
  EXPECT_EQ(r.crate, crateAtEnd);
}

TEST_F(ReplayRun, AChangedInputOrActionIsFoundAtTheStepItChanges) {
  const ReplayFile recorded = record();
  // The step counts before frame i: frames of 0.016 and 0.017 s at 0.02 s a step.
  auto stepsBefore = [&](std::size_t frame) {
    // Runs only the frame lengths on an engine of its own, without loading the yard, and counts
    // the steps through an observer. Frames 0 to 39 last 14 * 0.016 + 26 * 0.017 = 0.666 s, about
    // 33 steps.
    auto engine = makeEngine(7);
    std::uint64_t steps = 0;
    struct Count : FrameObserver {
      std::uint64_t* n;
      void stepDone() override { ++*n; }
    } count;
    count.n = &steps;
    engine->setFrameObserver(&count);
    for (std::size_t i = 0; i < frame; ++i) engine->frame(recorded.frames[i].realSeconds);
    // count is declared after the engine and so is destroyed first; unhooking it keeps the engine
    // from holding a dead pointer.
    engine->setFrameObserver(nullptr);
    return steps;
  };
  struct Case {
    const char* what;
    std::size_t frame;
    std::function<void(ReplayFrame&)> change;
  };
  // Each change falls where it alters the push: frames 40 and 70 lie in the span from 20 to 80
  // when W is held, 70 also after the axis moved at 50, and 10 comes before the recorded press.
  const Case cases[] = {
      {"W let go early", 40, [](ReplayFrame& f) { f.input.down = 0; }},
      {"the axis turned the other way", 70, [](ReplayFrame& f) { f.input.axes = {{"Steering", -0.5f}}; }},
      {"W pressed earlier", 10, [](ReplayFrame& f) { f.input.down |= std::uint64_t{1} << static_cast<int>(Key::W); }},
  };
  for (const Case& c : cases) {
    ReplayFile file = recorded;
    // A frame holds the whole state of the input, so a lasting change has to be made in each later
    // frame too.
    for (std::size_t i = c.frame; i < file.frames.size(); ++i) c.change(file.frames[i]);
    const auto r = play(file);
    EXPECT_FALSE(r.same) << c.what;
    // The steps before the changed frame still agree, so the next one is the first to differ, even
    // when the changed frame itself runs no step.
    EXPECT_EQ(r.partedAt, stepsBefore(c.frame) + 1) << c.what;
  }
  ReplayFile noAction = recorded;
  // Without the Set action the force stays 400 where the recording went to 900, so the runs part
  // at the first step from frame 60 on.
  for (ReplayFrame& f : noAction.frames) f.actions.clear();
  const auto r = play(noAction);
  EXPECT_FALSE(r.same);
  EXPECT_EQ(r.partedAt, stepsBefore(60) + 1);
}

TEST_F(ReplayRun, AReplayCannotWriteOutsideItsDataDirectory) {
  ReplayFile file = record();
  for (const char* name : {"../GameState.Gd", "a/b", "..", ""}) {
    file.dataFiles = {{name, "x"}};
    auto engine = makeEngine(1);
    ReplayPlayer player(*engine, file);
    EXPECT_THROW(player.start(), ReplayError) << name;
  }
}

TEST(ReplayPlace, PlacesFindTheSameObjectWhereNamesRepeat) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "A"}, {"name": "Start", "children": [{"name": "P"}, {"name": "P"}]}]})");
  SceneObject& second = engine->find("Start")->child(1);
  // A place is the path of child indices from the root, counted from 0. Both children are named P,
  // so only the index tells them apart: 1/1 is the second root's second child.
  EXPECT_EQ(placeOf(second), "1/1");
  EXPECT_EQ(objectAtPlace(*engine, "1/1"), &second);
  // There are roots 0 and 1 and children 0 and 1, so 2 and 1/2 are one too far; the others are not
  // a well-formed list of indices. Each must give null, not a near match.
  for (const char* bad : {"2", "1/2", "x", "1//0", "-1", "1/"}) EXPECT_EQ(objectAtPlace(*engine, bad), nullptr) << bad;
}

}  // namespace
}  // namespace qm::test
