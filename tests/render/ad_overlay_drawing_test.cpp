// The ad simulator's banner strip and full-screen overlay as the renderer draws
// them (Mesa llvmpipe through SDL's offscreen driver): probes of a few pixels.

#include "platform/ads/ad_simulator.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/window/window.h"
#include "tests/support/fixture.h"
#include "tests/support/offscreen_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace qm::test {
namespace {

// Draws simulated ads with the real renderer and checks single pixels against the colours of the
// banner strip and the overlay. One offscreen window serves the whole suite, while engine,
// renderer and simulator settings are set up anew for each test. A test creates and loads an ad,
// runs frames() so that the engine steps and then draws, and reads the result with pixel() and
// near().
class AdOverlayDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = offscreenWindow(openError_); }
  void SetUp() override {
    ASSERT_NE(window_, nullptr) << "no offscreen GL context: " << openError_;
    engine = makeEngine();
    renderer = std::make_unique<GlRenderer>(*engine);
    sim = &engine->system<AdSimulator>();
    ASSERT_EQ(sim->settings().applyOption("always,load=0,viewer=player"), "");
    loadScene(*engine, R"({"objects": [{"name": "Camera", "components": [{"type": "Camera"}]}]})");
  }
  // The renderer was built on the engine, so it goes first.
  void TearDown() override { renderer.reset(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine->frame(1.0 / 60);
      renderer->render(kOffscreenWidth, kOffscreenHeight);
    }
  }
  std::array<int, 3> pixel(int x, int y) {
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer->readPixels(px, w, h));
    // Rows follow one another with four bytes to a pixel: with w = 100, pixel (4, 2) starts at (2
    // * 100 + 4) * 4 = 816.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
    if (px.size() < i + 3) return {-1, -1, -1};
    return {px[i], px[i + 1], px[i + 2]};
  }
  static bool near(std::array<int, 3> got, std::array<float, 3> want) {
    // Each channel may be off by 30 of 255, so a wanted 0.95, which is 242, accepts 212 and up.
    for (int c = 0; c < 3; ++c)
      if (std::abs(got[static_cast<std::size_t>(c)] - static_cast<int>(want[static_cast<std::size_t>(c)] * 255)) > 30)
        return false;
    return true;
  }

  static inline Window* window_ = nullptr;
  static inline std::string openError_;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<GlRenderer> renderer;
  AdSimulator* sim = nullptr;
};

constexpr std::array<float, 3> kStrip{0.95f, 0.8f, 0.2f};
constexpr std::array<float, 3> kBackdrop{0.05f, 0.07f, 0.1f};

TEST_F(AdOverlayDrawing, TheBannerIsAStripWhereItWasPlaced) {
  auto banner = sim->mobileAds().createBanner("b", AdSize::Banner, AdPosition::Top);
  banner->loadAd(AdRequest{});
  frames(3);
  EXPECT_TRUE(near(pixel(kOffscreenWidth / 2, 2), kStrip));
  EXPECT_FALSE(near(pixel(kOffscreenWidth - 4, 2), kStrip));
  banner->setPosition(AdPosition::TopRight);
  frames(3);
  EXPECT_TRUE(near(pixel(kOffscreenWidth - 4, 2), kStrip));
  // A point left of the centre belongs to the strip only while it is centred, so it shows that the
  // old place was cleared.
  EXPECT_FALSE(near(pixel(kOffscreenWidth / 2 - 30, 2), kStrip));
  EXPECT_FALSE(near(pixel(kOffscreenWidth / 2, kOffscreenHeight - 4), kStrip));
}

TEST_F(AdOverlayDrawing, AShownAdCoversTheWholeScreenAboveTheBanner) {
  auto banner = sim->mobileAds().createBanner("b", AdSize::Banner, AdPosition::Top);
  banner->loadAd(AdRequest{});
  auto ad = sim->mobileAds().createInterstitial("i");
  ad->loadAd(AdRequest{});
  // The interstitial gets two frames to load before it is shown.
  frames(2);
  ad->show();
  frames(3);
  EXPECT_TRUE(near(pixel(4, kOffscreenHeight / 2), kBackdrop));
  EXPECT_TRUE(near(pixel(kOffscreenWidth / 2, kOffscreenHeight - 4), kBackdrop));
  EXPECT_FALSE(near(pixel(kOffscreenWidth / 2, 2), kStrip)) << "the overlay draws over the banner";
  // With the wait for the close button set to 0, the press on the next line takes effect at once.
  sim->settings().closeButtonSeconds = 0;
  sim->pressClose();
  frames(2);
  EXPECT_TRUE(near(pixel(kOffscreenWidth / 2, 2), kStrip));
  EXPECT_FALSE(near(pixel(4, kOffscreenHeight / 2), kBackdrop));
}

}  // namespace
}  // namespace qm::test
