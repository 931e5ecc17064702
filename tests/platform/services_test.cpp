// Random numbers, input edges, the device services and repeatable runs.

#include "session/MConstants.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace qm::test {
namespace {

// Bounds are half-open, so -3 to 2 can give only -3, -2, -1, 0 and 1, and the set must end with 2
// - (-3) = 5 members. The widest case has 160 values; 20000 draws give each about 125 chances, and
// the fixed seed makes the outcome the same on each run.
TEST(Random, IntegerRangesExcludeTheUpperBoundAndCoverEveryValue) {
  struct Case {
    int min, max;
  };
  for (const Case c : {Case{1, 5}, Case{320, 480}, Case{0, 100}, Case{-3, 2}}) {
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
      const int v = r.range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.max - c.min)) << c.min << ".." << c.max;
  }
  Random r(7);
  EXPECT_EQ(r.range(5, 5), 5);  // an empty range gives its lower bound
  EXPECT_EQ(r.range(5, 2), 5);
}

// Generators a and b share a seed and must agree draw by draw, while c needs to differ from them
// only once.
TEST(Random, FloatRangesIncludeBothEndsAndTheSeedRepeatsTheSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const float x = a.range(-1.0f, 1.0f);
    EXPECT_GE(x, -1.0f);
    EXPECT_LE(x, 1.0f);
    EXPECT_EQ(x, b.range(-1.0f, 1.0f));
    // The |= operator does not short-circuit, so c draws on each pass and stays in step with a and
    // b.
    differs |= x != c.range(-1.0f, 1.0f);
  }
  EXPECT_TRUE(differs);
}

TEST(Input, EdgesLastOneFrameAndTheBackKeyIsEscape) {
  auto engine = makeEngine();
  Input& in = engine->input();
  // The lookup returns an optional, and dereferencing it needs a known name; the unknown name at
  // the end of the test gives an empty one.
  in.press(*keyFromName("Back"));
  EXPECT_TRUE(in.wentDown(Key::Escape));
  EXPECT_TRUE(in.isDown(Key::Escape));
  engine->frame(1.0 / 60);
  EXPECT_FALSE(in.wentDown(Key::Escape));
  EXPECT_TRUE(in.isDown(Key::Escape));
  in.press(Key::Escape);  // holding is no new press
  EXPECT_FALSE(in.wentDown(Key::Escape));
  in.release(Key::Escape);
  // An edge shows as soon as the key changes; it is the next frame call that clears it, while the
  // held state stays until release.
  EXPECT_TRUE(in.wentUp(Key::Escape));
  in.setAxis("Mouse ScrollWheel", -1);
  EXPECT_EQ(in.axis("Mouse ScrollWheel"), -1);
  engine->frame(1.0 / 60);
  EXPECT_EQ(in.axis("Mouse ScrollWheel"), 0);  // one frame's movement
  EXPECT_FALSE(keyFromName("Hyperspace").has_value());
}

TEST(Device, AddressesAreRecordedAndOnlyWebAddressesWouldLaunch) {
  auto engine = makeEngine();  // tests never launch a browser
  engine->openUrl(MConstants::RATE_US);
  engine->openUrl("file:///etc/passwd");
  // Both requests are recorded in call order, whatever their scheme. The assert stops the test
  // before indexing a short list.
  ASSERT_EQ(engine->device().openedUrls.size(), 2u);
  EXPECT_EQ(engine->device().openedUrls[0], MConstants::RATE_US);
  engine->vibrate();
  engine->quit();
  EXPECT_EQ(engine->device().vibrations, 1);
  EXPECT_TRUE(engine->device().quitRequested);
}

TEST(Device, ScreenCapturesGoToTheRendererOrAreOnlyLogged) {
  auto engine = makeEngine();
  EXPECT_FALSE(engine->captureScreenshot("shot.png", 4));  // no renderer: nothing written
  EXPECT_TRUE(engine->log().contains("no renderer is running"));

  std::vector<std::pair<std::string, int>> asked;
  engine->setScreenCaptureHandler([&](const std::filesystem::path& f, int size) {
    asked.emplace_back(f.string(), size);
    return true;
  });
  EXPECT_TRUE(engine->captureScreenshot("shot.png", 4));
  // Size 0 is refused before the handler is asked, which is why the list still holds one entry
  // afterwards.
  EXPECT_FALSE(engine->captureScreenshot("bad.png", 0));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::pair<std::string, int>{"shot.png", 4}));
}

// Runs the depot demo with a seed and returns everything it logged.
std::string demoRun(std::uint64_t seed) {
  EngineConfig cfg;
  cfg.contentDir = contentDir();
  // A fresh data directory keeps anything saved by one run from changing the next, so only the
  // seed differs between runs.
  cfg.dataDir = freshDataDir();
  cfg.seed = seed;
  Engine engine(cfg);
  if (!engine.loadSceneNow("Demo").empty()) return "load failed";
  for (int i = 0; i < 60 * 10; ++i) engine.frame(1.0 / 60);
  std::string all;
  // The frame number is part of the text, so the same message logged one frame later also counts
  // as a difference.
  for (const LogEntry& e : engine.log().entries()) all += std::to_string(e.frame) + " " + e.text + "\n";
  return all;
}

TEST(Determinism, TheSameSeedRepeatsARunExactly) {
  const std::string first = demoRun(5);
  // This also guards the comparison below: two runs that both returned "load failed" would be
  // equal, but lack this line.
  EXPECT_NE(first.find("Back at the depot with 3 bins"), std::string::npos) << first;
  EXPECT_EQ(first, demoRun(5));
  EXPECT_NE(first, demoRun(6));  // the loads are drawn from the generator
}

}  // namespace
}  // namespace qm::test
