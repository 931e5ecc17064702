// The renderer's colour curves and the sky's cloud texture, which the shaders
// mirror; and the scenes' look as their data sets it.

#include "platform/core/value.h"
#include "platform/render/cloud_noise.h"
#include "platform/render/color_space.h"
#include "platform/render/quality.h"
#include "platform/render/render_settings.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qm::test {
namespace {

TEST(ColorSpace, TheSkyAndFogColoursComeBackThroughTheFilmicCurve) {
  for (const float v : {0.0f, 0.05f, 0.2f, 0.45f, 0.78f, 0.92f, 0.97f}) {
    SCOPED_TRACE(v);
    const Vec3 back = filmicToDisplay(displayToFilmic(Vec3(v)));
    EXPECT_NEAR(back.x, v, 1e-3f);
  }
  // Beyond the curve's reach a channel stops at its brightest value instead of
  // turning into infinity or NaN.
  const Vec3 far = displayToFilmic(Vec3(1.0f));
  EXPECT_TRUE(std::isfinite(far.x));
  EXPECT_NEAR(filmicToDisplay(far).x, 0.98f, 1e-3f);
}

TEST(ColorSpace, AuthoredColoursDecodeCloseToTheSrgbCurve) {
  struct Case {
    float srgb, linear;
  };
  for (const Case c : {Case{0, 0}, Case{0.5f, 0.214f}, Case{0.78f, 0.571f}, Case{1, 1}}) {
    EXPECT_NEAR(srgbToLinear(Vec3(c.srgb)).x, c.linear, 0.01f) << c.srgb;
  }
}

TEST(CloudNoise, TilesSpansTheRangeAndRepeats) {
  constexpr int n = 64;
  const auto a = cloudNoise(n);
  ASSERT_EQ(a.size(), static_cast<std::size_t>(n * n));
  EXPECT_EQ(a, cloudNoise(n));
  EXPECT_EQ(*std::min_element(a.begin(), a.end()), 0);
  EXPECT_EQ(*std::max_element(a.begin(), a.end()), 255);
  // Across each edge the values continue as they do inside: no seam where the
  // texture repeats.
  auto at = [&](int x, int y) { return static_cast<int>(a[static_cast<std::size_t>(y * n + x)]); };
  int seam = 0, inside = 0;
  for (int i = 0; i < n; ++i) {
    seam = std::max({seam, std::abs(at(n - 1, i) - at(0, i)), std::abs(at(i, n - 1) - at(i, 0))});
    inside = std::max({inside, std::abs(at(n / 2, i) - at(n / 2 - 1, i)), std::abs(at(i, n / 2) - at(i, n / 2 - 1))});
  }
  EXPECT_LE(seam, inside + 8);
}

// A new profile's level draws the sun's shadow with soft edges from a full-size
// map, with smoothed edges, the view at no less than three quarters of the
// window's resolution (the smoothing pass scales it up); each level up costs at
// least as much in every respect and more in one; the high quality of the
// settings switch has the most.
TEST(QualityPresets, EachLevelAddsWhatCostsMore) {
  const QualityPreset low = qualityPreset(1);
  EXPECT_GE(low.shadowMapSize, 1024);
  EXPECT_GT(low.shadowTaps, 1);
  EXPECT_GE(low.resolutionScale, 0.75f);
  EXPECT_TRUE(low.smoothEdges || low.antiAliasing > 0);
  EXPECT_GT(low.objectLights, 0);
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE(level);
    const QualityPreset a = qualityPreset(level - 1), b = qualityPreset(level);
    EXPECT_GE(b.shadowMapSize, a.shadowMapSize);
    EXPECT_GE(b.shadowTaps, a.shadowTaps);
    EXPECT_GE(b.drawDistance, a.drawDistance);
    EXPECT_GE(b.resolutionScale, a.resolutionScale);
    EXPECT_GE(b.objectLights, a.objectLights);
    EXPECT_GE(b.trilinear, a.trilinear);
    EXPECT_TRUE(b.shadowMapSize != a.shadowMapSize || b.shadowTaps != a.shadowTaps ||
                b.drawDistance != a.drawDistance || b.resolutionScale != a.resolutionScale ||
                b.objectLights != a.objectLights || b.smoothEdges != a.smoothEdges || b.particles != a.particles)
        << "the same as the level below";
  }
  const QualityPreset high = qualityPreset(5);
  EXPECT_GT(high.shadowMapSize, low.shadowMapSize);
  EXPECT_GT(high.shadowTaps, low.shadowTaps);
  EXPECT_GT(high.objectLights, low.objectLights);
  EXPECT_GT(high.drawDistance, low.drawDistance);
}

// The RenderSettings component of a scene file under the content directory.
const Value* renderSettingsIn(const Value& objects) {
  for (const Value& o : objects.asArray()) {
    if (const Value* comps = o.find("components")) {
      for (const Value& c : comps->asArray()) {
        if (const Value* type = c.find("type"); type && type->asString() == "RenderSettings") return &c;
      }
    }
    if (const Value* kids = o.find("children")) {
      if (const Value* found = renderSettingsIn(*kids)) return found;
    }
  }
  return nullptr;
}

// The scene data sets the look: the mountains are hazier than the towns, the
// snow lights what faces down more than the summer does and has more clouds.
TEST(SceneLook, FogAmbientAndCloudsComeFromEachScenesData) {
  struct Look {
    float fogEnd = 0;
    Vec3 ground{0};
    float clouds = 0;
  };
  auto look = [](const std::string& scene) {
    std::ifstream in(contentDir() / "scenes" / (scene + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    const Value file = Value::parseJson(text.str());
    const Value* settings = renderSettingsIn(*file.find("objects"));
    EXPECT_NE(settings, nullptr) << scene;
    if (!settings) return Look{};
    // Read the way a scene reads it.
    auto engine = makeEngine();
    loadScene(*engine, R"({"objects": [{"name": "Sky", "components": [)" + settings->toJson() + "]}]}");
    const RenderSettings* rs = activeRenderSettings(*engine);
    EXPECT_TRUE(rs && rs->hasFog()) << scene;
    return rs ? Look{rs->fogEnd, rs->ambientGroundColor, rs->cloudCover} : Look{};
  };
  const Look city = look("Garbage_Truck_Environmnet_Final_05");
  const Look snow = look("5th_Snow_Environmnet");
  const Look summer = look("6th_Summer_Environmnet");
  EXPECT_LT(snow.fogEnd, summer.fogEnd);
  EXPECT_LT(summer.fogEnd, city.fogEnd);
  EXPECT_GT(snow.ground.x, summer.ground.x);
  EXPECT_GT(snow.clouds, city.clouds);
}

}  // namespace
}  // namespace qm::test
