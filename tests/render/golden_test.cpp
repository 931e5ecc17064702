// Golden images: small fixed scenes drawn headless on Mesa llvmpipe (SDL's
// offscreen driver) compared with committed PNGs under tests/golden, allowing a
// few pixels beyond a small difference. QM_UPDATE_GOLDEN=1 rewrites the PNGs; a
// mismatch leaves the drawn image beside the build's test data for a look.

#include "platform/render/font.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/quality.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/skid_marks.h"
#include "platform/window/window.h"
#include "tests/support/fixture.h"
#include "tests/support/offscreen_window.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qm::test {
namespace {

constexpr int kThreshold = 24;            // a pixel differs when a channel is off by more than this
constexpr double kAllowedShare = 0.005;  // of the pixels

std::filesystem::path goldenDir() { return std::filesystem::path(QM_TEST_DATA_DIR).parent_path() / "golden"; }

class Golden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = offscreenWindow(openError_); }
  void SetUp() override {
    ASSERT_NE(window_, nullptr) << "no offscreen GL context: " << openError_;
    engine = makeEngine();
    setQualityLevel(*engine, 3);
    renderer = std::make_unique<GlRenderer>(*engine);
  }
  void TearDown() override { renderer.reset(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine->frame(1.0 / 60);
      renderer->render(kOffscreenWidth, kOffscreenHeight);
    }
  }
  std::vector<unsigned char> pixels() {
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer->readPixels(px, w, h));
    EXPECT_EQ(w, kOffscreenWidth);
    EXPECT_EQ(h, kOffscreenHeight);
    return px;
  }
  static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4) {
      for (std::size_t c = 0; c < 3; ++c) {
        if (std::abs(int(a[i + c]) - int(b[i + c])) > kThreshold) {
          ++n;
          break;
        }
      }
    }
    return n;
  }
  void compareWithGolden(const std::string& name) {
    const std::vector<unsigned char> got = pixels();
    const auto file = goldenDir() / (name + ".png");
    const char* update = std::getenv("QM_UPDATE_GOLDEN");
    if (update && *update == '1') {
      std::filesystem::create_directories(goldenDir());
      ASSERT_TRUE(writePng(file, got.data(), kOffscreenWidth, kOffscreenHeight));
      return;
    }
    std::vector<unsigned char> want;
    int w = 0, h = 0;
    ASSERT_TRUE(readPng(file, want, w, h)) << file << " is missing; run with QM_UPDATE_GOLDEN=1 to make it";
    ASSERT_EQ(w, kOffscreenWidth);
    ASSERT_EQ(h, kOffscreenHeight);
    const int bad = differing(got, want);
    const int allowed = static_cast<int>(kAllowedShare * kOffscreenWidth * kOffscreenHeight);
    if (bad > allowed) {
      const auto actual = freshDataDir() / (name + ".actual.png");
      writePng(actual, got.data(), kOffscreenWidth, kOffscreenHeight);
      ADD_FAILURE() << name << ": " << bad << " pixels differ (at most " << allowed << " may); drawn image: " << actual;
    }
  }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<GlRenderer> renderer;
  static inline Window* window_ = nullptr;
  static inline std::string openError_;
};

TEST_F(Golden, TruckOnARoadWithShadows) {
  ASSERT_EQ(engine->loadSceneNow("GoldenRoad"), "");
  frames(2);
  compareWithGolden("truck_road");
  // Eleven pairs of mesh and material (the four wheels are one), drawn in the view
  // and again into the shadow map, and the sky.
  EXPECT_LE(renderer->stats().drawCalls, 2 * 11 + 1) << "batched by mesh and material";
  EXPECT_GT(renderer->stats().instances, renderer->stats().drawCalls - 1) << "the wheels share their draws";
}

TEST_F(Golden, InterfacePanelWithTextFillsAndAPressedButton) {
  ASSERT_EQ(engine->loadSceneNow("GoldenPanel"), "");
  frames(1);
  // Hold the left button down: the 1280 x 720 layout at a quarter of the size.
  UIRect play;
  ASSERT_TRUE(engine->system<UISystem>().screenRect(objectAt(*engine, "Canvas/Panel/Play"), play));
  Touch t;
  t.id = 1;
  t.position = play.center();
  t.phase = TouchPhase::Began;
  engine->input().setTouches({t});
  frames(1);
  t.phase = TouchPhase::Stationary;
  engine->input().setTouches({t});
  frames(1);
  compareWithGolden("ui_panel");
}

TEST_F(Golden, ParticlesAndSkidMarks) {
  ASSERT_EQ(engine->loadSceneNow("GoldenEffects"), "");
  SkidMarks& marks = *objectAt(*engine, "Marks").getComponent<SkidMarks>();
  for (int strip = 0; strip < 2; ++strip) {
    std::int32_t last = -1;
    for (int i = 0; i <= 40; ++i) {
      const float z = 2 + 0.25f * static_cast<float>(i);
      const float x = (strip == 0 ? -1.0f : 1.0f) + 0.6f * std::sin(z * 0.5f);
      last = marks.addSkidMark({x, 0, z}, {0, 1, 0}, 0.3f + 0.02f * static_cast<float>(i), last);
    }
  }
  frames(45);
  compareWithGolden("effects");
}

TEST_F(Golden, QualityPresetsChangeWhatIsDrawn) {
  ASSERT_EQ(engine->loadSceneNow("GoldenRoad"), "");
  setQualityLevel(*engine, 0);
  frames(1);
  const auto veryLow = pixels();
  setQualityLevel(*engine, 1);
  frames(1);
  const auto low = pixels();
  setQualityLevel(*engine, 5);
  frames(1);
  const auto ultra = pixels();
  // Shadows, the whole draw distance and full resolution come back.
  EXPECT_GT(differing(veryLow, ultra), kOffscreenWidth * kOffscreenHeight / 50);
  // Low already draws the sun's shadow and more of the view.
  EXPECT_GT(differing(veryLow, low), kOffscreenWidth * kOffscreenHeight / 100);
  EXPECT_GT(differing(low, ultra), 0);
}

TEST_F(Golden, MinimapDrawsTheTopDownViewIntoItsImage) {
  loadScene(*engine, R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "size": [200, 1, 200], "material": "ground"}]},
    {"name": "Truck", "components": [{"type": "MeshRenderer", "mesh": "box", "size": [4, 2, 8], "material": "paint"}]},
    {"name": "Canvas", "components": [{"type": "UICanvas"}], "children": [
      {"name": "Map", "components": [
        {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [0, 0], "offsetMax": [400, 400]},
        {"type": "Image"}, {"type": "Minimap", "target": "Truck", "range": 20}]}]}]})");
  frames(1);
  const auto px = pixels();
  // The map covers the top left 100 x 100 pixels (a quarter of 400 reference pixels).
  auto at = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kOffscreenWidth + static_cast<std::size_t>(x)) * 4;
    return Vec3(px[i], px[i + 1], px[i + 2]);
  };
  const Vec3 centre = at(50, 50), edge = at(5, 5);
  EXPECT_GT(centre.r, centre.g) << "the truck's orange paint at the centre";
  EXPECT_GT(edge.g, edge.r) << "green ground round it";
  EXPECT_LT(glm::length(at(200, 100) - Vec3(12, 12, 15)), 20) << "outside the map: the clear colour, no camera";
}

TEST_F(Golden, CaptureWritesTheNextFrameAtTheAskedSize) {
  ASSERT_EQ(engine->loadSceneNow("GoldenRoad"), "");
  const auto file = freshDataDir() / "shots" / "road.png";
  EXPECT_TRUE(engine->captureScreenshot(file, 2));
  EXPECT_FALSE(std::filesystem::exists(file)) << "written from the next frame";
  frames(1);
  std::vector<unsigned char> px;
  int w = 0, h = 0;
  ASSERT_TRUE(readPng(file, px, w, h));
  EXPECT_EQ(w, 2 * kOffscreenWidth);
  EXPECT_EQ(h, 2 * kOffscreenHeight);
  EXPECT_TRUE(engine->log().contains("screenshot written to"));
  EXPECT_TRUE(renderer->lastCaptureWritten());
  EXPECT_FALSE(engine->captureScreenshot("", 1));
  // A file that cannot be made (its folder is a file) is no capture written.
  const auto plain = freshDataDir() / "plain";
  std::ofstream(plain) << "x";
  EXPECT_TRUE(engine->captureScreenshot(plain / "road.png", 1));
  frames(1);
  EXPECT_FALSE(renderer->lastCaptureWritten());
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "screenshot could not be written"));
}

// A damaged font in the content directory (here the real one cut short) gives the
// empty file's treatment: one warning, and the interface without text.
TEST_F(Golden, ADamagedFontGivesOneWarningAndNoText) {
  const std::filesystem::path content = freshDataDir();
  std::filesystem::create_directories(content / "fonts");
  std::filesystem::create_directories(content / "scenes");
  std::string bytes;
  {
    std::ifstream in(findFont(QM_TEST_DATA_DIR, "DejaVuSans.ttf"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 20000u);
  std::ofstream(content / "fonts" / "DejaVuSans.ttf", std::ios::binary) << bytes.substr(0, 20000);
  EngineConfig cfg;
  cfg.contentDir = content;
  cfg.dataDir = freshDataDir();
  Engine damaged(cfg);
  GlRenderer drawing(damaged);
  EXPECT_EQ(damaged.log().count(LogLevel::Warning), 1u);
  EXPECT_TRUE(damaged.log().contains(LogLevel::Warning, "interface text is not drawn"));
  EXPECT_TRUE(damaged.log().contains(LogLevel::Warning, "DejaVuSans.ttf"));
  loadScene(damaged, R"({"objects": [{"name": "Canvas", "components": [{"type": "UICanvas"}], "children": [
    {"name": "Label", "components": [{"type": "UILayout"}, {"type": "Text", "text": "Quillmoor"}]}]}]})");
  damaged.frame(1.0 / 60);
  drawing.render(kOffscreenWidth, kOffscreenHeight);
}

// A model that cannot be read (here a node that is its own child) draws as a box,
// with one warning however many objects use it.
TEST_F(Golden, ABrokenModelDrawsAsABoxWithOneWarning) {
  loadScene(*engine, R"({"objects": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 1, -6], "components": [{"type": "Camera"}]},
    {"name": "A", "position": [-1, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "models/self-child.gltf"}]},
    {"name": "B", "position": [1, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "models/self-child.gltf"}]}
  ]})");
  frames(2);
  EXPECT_EQ(engine->log().count(LogLevel::Warning), 1u);
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "mesh drawn as a box"));
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "node 0 is among its own children"));
  EXPECT_GE(renderer->stats().instances, 2) << "both objects are drawn";
}

}  // namespace
}  // namespace qm::test
