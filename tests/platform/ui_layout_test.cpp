// Interface layout and the pointer: rectangles from anchors and offsets, canvas
// scaling, and clicks, drags and holds reaching the right control through the hit
// test (headless, from Input touches and the pointer).

#include "platform/anim/animator.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/driving_button.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

namespace qm::test {
namespace {

using ::testing::ElementsAre;

TEST(UILayoutRect, AnchorsAndOffsetsPlaceTheRectangleInItsParent) {
  struct Case {
    Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
    UIRect expected;
  };
  const UIRect parent{{100, 50}, {500, 250}};  // 400 x 200
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -50}, {50, 50}, {{250, 100}, {350, 200}}},  // the defaults
      {{0, 0}, {1, 1}, {0, 0}, {0, 0}, parent},                                      // full
      {{0.5f, 1}, {0.5f, 1}, {-100, -100}, {100, -40}, {{200, 150}, {400, 210}}},    // bottom centre
      {{0, 0}, {1, 0}, {10, 5}, {-10, 45}, {{110, 55}, {490, 95}}},                  // top strip
  };
  for (const Case& c : cases) {
    const UIRect r = UILayout::rectFor(parent, c.anchorMin, c.anchorMax, c.offsetMin, c.offsetMax);
    EXPECT_EQ(r.min, c.expected.min);
    EXPECT_EQ(r.max, c.expected.max);
  }
}

TEST(UILayoutRect, CanvasScalesByWidthHeightOrBetween) {
  UICanvas c;
  struct Case {
    float match;
    Vec2 screen;
    float scale;
  };
  const Case cases[] = {
      {0.5f, {1280, 720}, 1}, {0, {2560, 720}, 2},  {1, {2560, 720}, 1},
      {0.5f, {2560, 1440}, 2}, {0.5f, {2560, 360}, 1}, {1, {640, 360}, 0.5f},
  };
  for (const Case& k : cases) {
    c.matchWidthOrHeight = k.match;
    EXPECT_FLOAT_EQ(c.scaleFor(k.screen), k.scale) << k.match << " " << k.screen.x << "x" << k.screen.y;
  }
}

// A panel with buttons, one of them under a cover, a toggle, a slider and a gas
// pedal, on a 1280 x 720 canvas.
constexpr const char* kPanel = R"({"objects": [
  {"name": "Log", "components": [{"type": "Animator"}]},
  {"name": "Canvas", "components": [{"type": "UICanvas"}], "children": [
    {"name": "Play", "components": [
      {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [100, 100], "offsetMax": [300, 160]},
      {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Log", "call": "Animator.SetTrigger", "args": ["play"]}]}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "Play"}]}]},
    {"name": "Shop", "components": [
      {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [400, 100], "offsetMax": [600, 160]},
      {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Log", "call": "Animator.SetTrigger", "args": ["shop"]}]}]},
    {"name": "Cover", "components": [
      {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [350, 80], "offsetMax": [700, 200]},
      {"type": "Image", "color": [0, 0, 0, 0.5]}],
     "children": [{"name": "Close", "components": [
       {"type": "UILayout", "anchorMin": [1, 0], "anchorMax": [1, 0], "offsetMin": [-40, 0], "offsetMax": [0, 40]},
       {"type": "Image"},
       {"type": "Button", "onClick": [{"target": "Log", "call": "Animator.SetTrigger", "args": ["close"]}]}]}]},
    {"name": "Ghost", "components": [
      {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
      {"type": "Image", "color": [1, 1, 1, 0], "raycastTarget": false}]},
    {"name": "Sound", "components": [
      {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [100, 300], "offsetMax": [160, 360]},
      {"type": "Image"}, {"type": "Toggle", "graphic": "Canvas/Sound/Check"}],
     "children": [{"name": "Check", "components": [{"type": "Image"}]}]},
    {"name": "Volume", "components": [
      {"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [100, 400], "offsetMax": [500, 420]},
      {"type": "Image"},
      {"type": "Slider", "minValue": 0, "maxValue": 10, "fillRect": "Canvas/Volume/Fill",
       "handleRect": "Canvas/Volume/Handle"}],
     "children": [
       {"name": "Fill", "components": [{"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                         "offsetMin": [0, 0], "offsetMax": [0, 0]}, {"type": "Image"}]},
       {"name": "Handle", "components": [{"type": "UILayout", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                           "offsetMin": [-10, -5], "offsetMax": [10, 5]}, {"type": "Image"}]}]},
    {"name": "Gas", "components": [
      {"type": "UILayout", "anchorMin": [1, 1], "anchorMax": [1, 1], "offsetMin": [-200, -200], "offsetMax": [-50, -50]},
      {"type": "Image"}, {"type": "DrivingButton"}]}
  ]}]})";

class UIPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = makeEngine();
    loadScene(*engine, kPanel);
  }
  UISystem& ui() { return engine->system<UISystem>(); }
  Animator& clicks() { return *objectAt(*engine, "Log").getComponent<Animator>(); }
  // A touch that goes down at `from`, optionally moves to `to`, and lifts there.
  void tap(Vec2 from, std::optional<Vec2> to = std::nullopt) {
    touch(from, TouchPhase::Began);
    if (to) touch(*to, TouchPhase::Moved);
    touch(to.value_or(from), TouchPhase::Ended);
    engine->input().setTouches({});
    engine->frame(1.0 / 60);
  }
  void touch(Vec2 at, TouchPhase phase) {
    Touch t;
    t.id = 7;
    t.position = at;
    t.phase = phase;
    engine->input().setTouches({t});
    engine->frame(1.0 / 60);
  }
  std::vector<std::string> fired() {
    std::vector<std::string> out;
    for (const char* name : {"play", "shop", "close"}) {
      if (clicks().consumeTrigger(name)) out.push_back(name);
    }
    return out;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(UIPointer, LaysOutInDrawOrderAndScalesWithTheScreen) {
  UIRect r;
  ASSERT_TRUE(ui().screenRect(objectAt(*engine, "Canvas/Cover/Close"), r));
  EXPECT_EQ(r.min, Vec2(660, 80));
  EXPECT_EQ(r.max, Vec2(700, 120));
  ui().setScreenSize({2560, 1440});
  ASSERT_TRUE(ui().screenRect(objectAt(*engine, "Canvas/Cover/Close"), r));
  EXPECT_EQ(r.min, Vec2(1320, 160));
  ui().setScreenSize({1280, 720});
  std::vector<std::string> order;
  for (const UIElement& e : ui().layout()) {
    if (e.object->parent() && e.object->parent()->name() == "Canvas") order.push_back(e.object->name());
  }
  EXPECT_THAT(order, ElementsAre("Play", "Shop", "Cover", "Ghost", "Sound", "Volume", "Gas"));
  objectAt(*engine, "Canvas/Cover").setShown(false);
  EXPECT_FALSE(ui().screenRect(objectAt(*engine, "Canvas/Cover/Close"), r));
}

TEST_F(UIPointer, TheTopmostTargetTakesTheClick) {
  struct Case {
    Vec2 at;
    std::vector<std::string> fired;
    const char* why;
  };
  const Case cases[] = {
      {{150, 130}, {"play"}, "a plain button; its label is no target and passes the click on"},
      {{450, 130}, {}, "the shop button lies under the cover, which takes the click"},
      {{380, 90}, {}, "on the cover, outside any button"},
      {{680, 100}, {"close"}, "a button on the cover, drawn after it"},
      {{650, 300}, {}, "nothing but the see-through ghost, which is no target"},
      {{300, 130}, {}, "the right edge belongs to the next pixel column"},
  };
  for (const Case& c : cases) {
    tap(c.at);
    EXPECT_EQ(fired(), c.fired) << c.why;
  }
  objectAt(*engine, "Canvas/Cover").setShown(false);
  tap({450, 130});
  EXPECT_THAT(fired(), ElementsAre("shop")) << "uncovered";
  objectAt(*engine, "Canvas/Shop").getComponent<Button>()->interactable = false;
  tap({450, 130});
  EXPECT_TRUE(fired().empty()) << "not interactable";
}

TEST_F(UIPointer, ButtonsFireOnReleaseInsideAndShowTheirState) {
  Button& play = *objectAt(*engine, "Canvas/Play").getComponent<Button>();
  touch({150, 130}, TouchPhase::Began);
  EXPECT_EQ(play.state(), ButtonState::Pressed);
  EXPECT_TRUE(fired().empty()) << "nothing fires on the press";
  touch({900, 600}, TouchPhase::Moved);
  EXPECT_EQ(play.state(), ButtonState::Normal) << "pressed but the pointer left it";
  touch({900, 600}, TouchPhase::Ended);
  EXPECT_TRUE(fired().empty()) << "released outside";
  tap({150, 130}, Vec2(400, 600));
  EXPECT_TRUE(fired().empty());
  tap({600, 600}, Vec2(150, 130));
  EXPECT_TRUE(fired().empty()) << "pressed elsewhere, released on it";

  engine->input().setPointer({150, 130}, false);
  engine->frame(1.0 / 60);
  EXPECT_EQ(play.state(), ButtonState::Hover);
  play.interactable = false;
  EXPECT_EQ(play.state(), ButtonState::Disabled);
  EXPECT_EQ(play.tint(), play.disabledColor);
}

TEST_F(UIPointer, ThePointerAloneClicksLikeATouch) {
  Input& in = engine->input();
  in.setPointer({680, 100}, true);
  engine->frame(1.0 / 60);
  in.setPointer({681, 101}, true);
  engine->frame(1.0 / 60);
  EXPECT_TRUE(fired().empty());
  in.setPointer({681, 101}, false);
  engine->frame(1.0 / 60);
  EXPECT_THAT(fired(), ElementsAre("close"));
}

TEST_F(UIPointer, TogglesSlidersAndDrivingButtonsFollowThePointer) {
  Toggle& sound = *objectAt(*engine, "Canvas/Sound").getComponent<Toggle>();
  SceneObject& check = objectAt(*engine, "Canvas/Sound/Check");
  EXPECT_FALSE(check.shownSelf()) << "the check mark shows the state from the start";
  tap({130, 330});
  EXPECT_TRUE(sound.isOn());
  EXPECT_TRUE(check.shownSelf());
  tap({130, 330});
  EXPECT_FALSE(sound.isOn());

  Slider& volume = *objectAt(*engine, "Canvas/Volume").getComponent<Slider>();
  touch({200, 410}, TouchPhase::Began);
  EXPECT_FLOAT_EQ(volume.value(), 2.5f);
  touch({800, 100}, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(volume.value(), 10) << "a drag keeps the slider, clamped, wherever the pointer goes";
  touch({400, 100}, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(volume.value(), 7.5f);
  touch({400, 100}, TouchPhase::Ended);
  UIRect fill, handle;
  ASSERT_TRUE(ui().screenRect(objectAt(*engine, "Canvas/Volume/Fill"), fill));
  ASSERT_TRUE(ui().screenRect(objectAt(*engine, "Canvas/Volume/Handle"), handle));
  EXPECT_EQ(fill.min, Vec2(100, 400));
  EXPECT_EQ(fill.max, Vec2(400, 420));
  EXPECT_EQ(handle.center(), Vec2(400, 410));

  DrivingButton& gas = *objectAt(*engine, "Canvas/Gas").getComponent<DrivingButton>();
  touch({1150, 600}, TouchPhase::Began);
  EXPECT_EQ(gas.value(), 1);
  touch({1150, 600}, TouchPhase::Stationary);
  EXPECT_EQ(gas.value(), 1) << "held";
  engine->input().setTouches({});
  engine->frame(1.0 / 60);
  EXPECT_EQ(gas.value(), 0) << "a touch that is gone lets go";
}

// The renderer draws the frame's layout, made once at the end of the frame for the
// hit test; whatever the presses did, and whatever was freed after it, shows in it.
TEST_F(UIPointer, TheFrameLayoutShowsWhatThePressesDidAndNothingFreed) {
  auto laidOut = [&](const std::string& name) -> const UIElement* {
    for (const UIElement& e : ui().frameLayout()) {
      if (e.object->name() == name) return &e;
    }
    return nullptr;
  };
  touch({200, 410}, TouchPhase::Began);
  ASSERT_NE(laidOut("Fill"), nullptr);
  EXPECT_EQ(laidOut("Fill")->rect.max, Vec2(200, 420)) << "the slider moved by the press of this frame";
  touch({200, 410}, TouchPhase::Ended);

  touch({130, 330}, TouchPhase::Began);
  EXPECT_EQ(laidOut("Check"), nullptr);
  touch({130, 330}, TouchPhase::Ended);
  EXPECT_NE(laidOut("Check"), nullptr) << "the toggle's check mark shown by this frame's click";
  engine->input().setTouches({});

  // An object without components, destroyed at the end of a frame whose hit test
  // laid the interface out with it.
  SceneObject& spacer = engine->createObject("Spacer", &objectAt(*engine, "Canvas"));
  engine->frame(1.0 / 60);
  EXPECT_NE(laidOut("Spacer"), nullptr);
  engine->destroy(spacer);
  engine->frame(1.0 / 60);
  EXPECT_EQ(laidOut("Spacer"), nullptr);
}

}  // namespace
}  // namespace qm::test
