// The interface's skin as triangles: rounded images carry their shape for the
// pixel shader, shadows lie under whole images only, fades dim their trees and
// run on the frame clock's real seconds, and the minimap's marks are cut to the
// map's square.

#include "platform/render/ui_geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_fade.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/minimap.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

// A 200 x 100 panel at (100, 100) with a button inside, under a fade; and a 200 x
// 200 minimap at (600, 100) over a truck standing at the origin facing +Z.
constexpr const char* kSkin = R"({"objects": [
  {"name": "Truck"},
  {"name": "Goal", "position": [0, 0, 300]},
  {"name": "Canvas", "components": [{"type": "UICanvas"}], "children": [
    {"name": "Panel", "components": [
      {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [100, 100], "offsetMax": [300, 200]},
      {"type": "Image", "color": [0.2, 0.3, 0.4, 0.8], "cornerRadius": 18, "shadow": 12},
      {"type": "UIFade", "duration": 0.5}], "children": [
      {"name": "Gauge", "components": [
        {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [10, 10], "offsetMax": [-10, -10]},
        {"type": "Image", "cornerRadius": 6, "shadow": 4, "fillAmount": 0.5}]}]},
    {"name": "Map", "components": [
      {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [600, 100], "offsetMax": [800, 300]},
      {"type": "Image"},
      {"type": "Minimap", "target": "Truck", "range": 100, "rotateWithTarget": false}]}]}]})";

class UISkin : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = makeEngine();
    loadScene(*engine, kSkin);
  }
  UIGeometry build() {
    UIGeometry g;
    buildUIGeometry(engine->system<UISystem>().frameLayout(), {}, g);
    return g;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(UISkin, RoundedImagesCarryTheirShapeAndAShadowUnderWholeImagesOnly) {
  runFrames(*engine, 60);  // past the fade
  const UIGeometry g = build();
  // The panel: its shadow (6 vertices, the rectangle grown by the shadow's width
  // and dropped a little), then its body; the half-filled gauge has no shadow.
  ASSERT_GE(g.vertices.size(), 18u);
  const UIVertex& shadow = g.vertices[0];
  EXPECT_FLOAT_EQ(shadow.shape.x, 100) << "the shadow's shape is the panel's half width";
  EXPECT_FLOAT_EQ(shadow.shape.y, 50);
  EXPECT_FLOAT_EQ(shadow.shape.z, 18);
  EXPECT_FLOAT_EQ(shadow.shape.w, 12) << "blurred by its width";
  EXPECT_EQ(shadow.color, Vec4(0, 0, 0, kShadowOpacity * 0.8f));
  EXPECT_FLOAT_EQ(g.vertices[0].position.x, 100 - 12);
  EXPECT_FLOAT_EQ(g.vertices[0].position.y, 100 - 12 + 12 * kShadowDrop);
  const UIVertex& body = g.vertices[6];
  EXPECT_EQ(body.position, Vec2(100, 100));
  EXPECT_EQ(body.local, Vec2(-100, -50)) << "from the panel's centre";
  EXPECT_EQ(body.shape, Vec4(100, 50, 18, 0));
  EXPECT_EQ(body.color, Vec4(0.2f, 0.3f, 0.4f, 0.8f));
  // The gauge fills its left half; its shape is still the whole rectangle's.
  ASSERT_EQ(g.vertices.size(), 18u + 6u) << "panel shadow and body, gauge body, the map";
  for (std::size_t i = 12; i < 18; ++i) {
    EXPECT_EQ(g.vertices[i].shape, Vec4(90, 40, 6, 0));
    EXPECT_LE(g.vertices[i].position.x, 200.0f + 1e-3f);
  }
  EXPECT_EQ(g.vertices[18].shape, Vec4(0)) << "a plain image stays plain";
}

TEST_F(UISkin, AFadeDimsItsTreeOnRealSecondsEachTimeItIsShown) {
  SceneObject& panel = objectAt(*engine, "Canvas/Panel");
  const UIFade& fade = *panel.getComponent<UIFade>();
  const auto panelAlpha = [&] { return build().vertices[6].color.a; };
  runFrames(*engine, 15, 1.0 / 60);  // a quarter second: half way, eased
  EXPECT_NEAR(fade.alpha(), 0.5f, 0.06f);
  EXPECT_NEAR(panelAlpha(), 0.8f * fade.alpha(), 1e-5f);
  EXPECT_NEAR(build().vertices[12].color.a, fade.alpha(), 1e-5f) << "the child fades with it";
  // A stopped game clock does not stop it; one long frame counts as 1/30 s.
  const float half = fade.alpha();
  engine->setTimeScale(0);
  runFrames(*engine, 1, 5.0);
  EXPECT_GT(fade.alpha(), half) << "runs while the game clock stands";
  EXPECT_LT(fade.alpha(), half + 0.15f) << "one long frame counts as 1/30 s";
  runFrames(*engine, 30, 1.0 / 60);
  EXPECT_FLOAT_EQ(fade.alpha(), 1);
  // Shown again, it starts over.
  panel.setShown(false);
  panel.setShown(true);
  EXPECT_FLOAT_EQ(fade.alpha(), 0);
  runFrames(*engine, 1, 5.0);
  EXPECT_LT(fade.alpha(), 0.2f) << "a long frame does not skip the fade";
  EXPECT_FLOAT_EQ(fadeAlpha(objectAt(*engine, "Canvas/Map")), 1.0f) << "outside the faded tree";
}

TEST_F(UISkin, MinimapMarksAreCutToTheMapAndTheGoalKeepsToItsEdge) {
  runFrames(*engine, 60);
  Minimap& map = *objectAt(*engine, "Canvas/Map").getComponent<Minimap>();
  const std::size_t plain = build().vertices.size();
  // Route: 50 m ahead (on the map), then 150 m to the right (off it, cut at the
  // edge); the goal 300 m ahead sits on the top edge.
  map.route = {{0, 0, 50}, {150, 0, 50}};
  map.goal = Ref<SceneObject>(&objectAt(*engine, "Goal"));
  const UIGeometry g = build();
  const std::vector<UIVertex> marks(g.vertices.begin() + static_cast<long>(plain), g.vertices.end());
  ASSERT_EQ(marks.size(), 2 * 6u + 3 * 6u) << "two route pieces, the dot's shadow, rim and body";
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_GE(marks[i].position.x, 600 - 3.0f);
    EXPECT_LE(marks[i].position.x, 800 + 3.0f) << "cut at the right edge";
    EXPECT_GE(marks[i].position.y, 100 - 3.0f);
    EXPECT_LE(marks[i].position.y, 200 + 3.0f) << "all of it ahead of the truck";
  }
  const UIVertex& dot = marks.back();
  EXPECT_EQ(dot.color, kMinimapGoalColor);
  const Vec2 centre = dot.position - dot.local;
  EXPECT_NEAR(centre.x, 700, 1e-3f) << "straight ahead";
  EXPECT_NEAR(centre.y, 100 + 7, 1e-3f) << "held inside the top edge by its radius";
  // Without a target the map has no marks.
  map.target = nullptr;
  EXPECT_EQ(build().vertices.size(), plain);
}

}  // namespace
}  // namespace qm::test
