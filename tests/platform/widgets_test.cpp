// Interface widgets: image fill, toggle and slider state, and the bindings they fire.

#include "platform/ui/image.h"
#include "platform/core/registry.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Puts Image, Toggle and Slider through their setters, through operations looked up by name and
// through scene data, and checks that the three routes end in the same clamped or switched state.
// The fixture builds a new engine for each test and places one control on "Panel" and a probe on
// "Sink". Bindings in the scene call the probe, which records what it got, so a test acts on the
// control and then reads calls(). That list grows until a test clears it, so tests with several
// steps empty it between them.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A binding target that keeps the arguments it was called with.
class WidgetProbe : public Component {
 public:
  // Holds the calls of the three recording operations in one list, so a comparison checks the
  // order in which the bindings fired as well as their arguments.
  std::vector<Value> calls;
  void takeBool(bool b) { calls.emplace_back(b); }
  void takeFloat(float f) { calls.push_back(floatToValue(f)); }
  void poke() { calls.emplace_back("poke"); }
  // Records nothing: the throw stands for a binding that breaks while it runs, and the next
  // binding in the list must still be called.
  void fail() { throw std::runtime_error("probe broke"); }
  static void reflect(TypeBuilder<WidgetProbe>& t) {
    t.op("takeBool", &WidgetProbe::takeBool)
        .op("takeFloat", &WidgetProbe::takeFloat)
        .op("poke", &WidgetProbe::poke)
        .op("fail", &WidgetProbe::fail);
  }
};

// A scene of one control on "Panel" whose bindings call the probe on "Sink".
class Widgets : public ::testing::Test {
 protected:
  // The probe type has to be registered before a scene is loaded, because scenes name it by the
  // string "WidgetProbe".
  void SetUp() override {
    Registry::global().add<WidgetProbe>("WidgetProbe");
    engine = makeEngine();
  }
  // The control's text is pasted in as an element of Panel's "components" array, so it must be one
  // complete JSON object.
  void load(const std::string& control) {
    loadScene(*engine, R"({"objects": [{"name": "Sink", "components": [{"type": "WidgetProbe"}]},
        {"name": "Panel", "layer": 5, "components": [)" + control + "]}]}");
  }
  // Takes the route that returns the load error as text, so that a test can look into the message
  // of a scene that is meant to be refused.
  std::string loadError(const std::string& control) {
    const std::string json = R"({"objects": [{"name": "Sink", "components": [{"type": "WidgetProbe"}]},
        {"name": "Panel", "components": [)" + control + "]}]}";
    return engine->loadSceneFromValue("Inline", Value::parseJson(json));
  }
  // Looks the probe up on each call, so it still finds the right one after a test has loaded
  // another scene.
  std::vector<Value>& calls() { return componentAt<WidgetProbe>("Sink").calls; }
  template <class T>
  T& control() {
    return componentAt<T>("Panel");
  }
  template <class T>
  T& componentAt(const std::string& path) {
    T* c = objectAt(*engine, path).getComponent<T>();
    // Throwing ends the test with the path in the message, where a null pointer would be
    // dereferenced by the caller.
    if (!c) throw std::runtime_error("no such component at " + path);
    return *c;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(Widgets, ImageFillAmountIsClampedToUnitRange) {
  struct Case {
    float in, out;
  };
  // Values outside 0 to 1 land on the nearer end, the infinities included, and NaN, which has no
  // nearer end, gives 0.
  const Case cases[] = {{0.25f, 0.25f}, {0, 0}, {1, 1}, {-0.5f, 0}, {1.5f, 1}, {kNaN, 0}, {kInf, 1}, {-kInf, 0}};
  Image& img = engine->createObject("Gauge").addComponent<Image>();
  EXPECT_EQ(img.fillAmount(), 1.0f);
  NoReferenceContext ctx;
  for (const Case& c : cases) {
    // No case expects 0.5, so starting from it shows up a setter that ignores its input instead of
    // clamping it.
    img.setFillAmount(0.5f);
    img.setFillAmount(c.in);
    EXPECT_EQ(img.fillAmount(), c.out) << "setter, " << c.in;
    img.setFillAmount(0.5f);
    const OpInfo& op = *img.type().op("setFillAmount");
    if (std::isfinite(c.in)) {
      op.call(img, {Value(c.in)}, ctx);
      EXPECT_EQ(img.fillAmount(), c.out) << "operation, " << c.in;
    } else {
      // Arguments by name are converted like scene data, which has no NaN or infinity.
      EXPECT_THROW(op.call(img, {Value(c.in)}, ctx), DataError) << c.in;
    }
  }
  // The third route is scene data, where 3 is brought down to 1 just as in the setter.
  load(R"({"type": "Image", "fillAmount": 3})");
  EXPECT_EQ(control<Image>().fillAmount(), 1.0f);
}

TEST_F(Widgets, ToggleFiresOnlyOnChangePassingTheNewStateUnlessArgsAreFixed) {
  // The bindings come first, so a state set while loading would already fire them.
  load(R"({"type": "Toggle", "onValueChanged": [
      {"target": "Sink", "call": "WidgetProbe.takeBool"},
      {"target": "Sink", "call": "WidgetProbe.poke"},
      {"target": "Sink", "call": "WidgetProbe.takeFloat", "args": [7]}], "isOn": true})");
  Toggle& t = control<Toggle>();
  EXPECT_TRUE(t.isOn());
  EXPECT_THAT(calls(), IsEmpty()) << "loading sets the state silently";
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
  // Setting the state it already has is no change, so none of the three bindings runs.
  t.setIsOn(true);
  EXPECT_THAT(calls(), IsEmpty());
  // One change runs the bindings in their listed order: takeBool gets the new state, poke has no
  // parameter and is called without it, and takeFloat gets its fixed 7 in place of the state.
  t.setIsOn(false);
  EXPECT_THAT(calls(), ElementsAre(Value(false), Value("poke"), Value(7)));
  calls().clear();
  EXPECT_TRUE(t.click());
  EXPECT_TRUE(t.isOn());
  EXPECT_THAT(calls(), ElementsAre(Value(true), Value("poke"), Value(7)));
  calls().clear();
  NoReferenceContext ctx;
  t.type().op("setIsOn")->call(t, {Value(false)}, ctx);
  EXPECT_THAT(calls(), ElementsAre(Value(false), Value("poke"), Value(7)));
}

TEST_F(Widgets, ToggleIgnoresClicksWhenNotInteractableHiddenOrDisabled) {
  const struct {
    const char* name;
    std::function<void(Toggle&)> disable;
  } cases[] = {
      {"not interactable", [](Toggle& t) { t.interactable = false; }},
      {"hidden", [](Toggle& t) { t.object().setShown(false); }},
      {"parent hidden", [this](Toggle&) { objectAt(*engine, "Panel").setShown(false); }},
      {"disabled", [](Toggle& t) { t.setEnabled(false); }},
  };
  for (const auto& c : cases) {
    // Loading again for each case starts from a toggle that is off and clickable, so what one case
    // disabled does not carry over to the next.
    loadScene(*engine, R"({"objects": [{"name": "Sink", "components": [{"type": "WidgetProbe"}]},
        {"name": "Panel", "children": [{"name": "Check", "components": [{"type": "Toggle",
          "onValueChanged": [{"target": "Sink", "call": "WidgetProbe.takeBool"}]}]}]}]})");
    Toggle& t = componentAt<Toggle>("Panel/Check");
    c.disable(t);
    // A refused click must show in three places: the return value, the unchanged state and the
    // absence of a fired binding.
    EXPECT_FALSE(t.click()) << c.name;
    EXPECT_FALSE(t.isOn()) << c.name;
    EXPECT_THAT(calls(), IsEmpty()) << c.name;
  }
}

TEST_F(Widgets, SliderValueIsClampedToItsRangeAndRoundedForWholeNumbers) {
  struct Case {
    float min, max;
    bool whole;
    float in, out;
  };
  // A range given backwards works like the ordered one: 10..0 turns 12 into 10 and -1 into 0. The
  // clamp has the last word over rounding: 2.6 in 0.5..2.5 ends at 2.5, although that is not a
  // whole number. NaN goes to the lower end.
  const Case cases[] = {
      {0, 10, false, 3.4f, 3.4f}, {0, 10, true, 3.4f, 3},    {0, 10, true, 3.6f, 4},   {0, 10, true, -0.4f, 0},
      {0, 10, false, -2, 0},      {0, 10, false, 12, 10},    {0, 10, true, 99, 10},    {10, 0, false, 12, 10},
      {10, 0, false, -1, 0},      {0.5f, 2.5f, true, 2.6f, 2.5f}, {0, 1, false, kNaN, 0}, {-5, 5, false, -kInf, -5},
  };
  Slider& s = engine->createObject("Slider").addComponent<Slider>();
  for (const Case& c : cases) {
    s.minValue = c.min;
    s.maxValue = c.max;
    s.wholeNumbers = c.whole;
    s.setValue(c.in);
    EXPECT_EQ(s.value(), c.out) << c.min << ".." << c.max << (c.whole ? " whole, " : ", ") << c.in;
  }
  // A narrowed range applies to the value at once.
  s.minValue = 0;
  s.maxValue = 10;
  s.wholeNumbers = false;
  s.setValue(7.5f);
  s.maxValue = 5;
  EXPECT_EQ(s.value(), 5.0f);
  s.wholeNumbers = true;
  // Reading gives 8 and not 5, so the narrower range did not overwrite the stored 7.5: range and
  // rounding are applied when the value is read.
  s.maxValue = 10;
  EXPECT_EQ(s.value(), 8.0f);
}

TEST_F(Widgets, SliderFiresOnlyOnChangeWithTheClampedValue) {
  load(R"({"type": "Slider", "value": 7, "minValue": 0, "maxValue": 10, "wholeNumbers": true,
      "onValueChanged": [{"target": "Sink", "call": "WidgetProbe.takeFloat"}]})");
  Slider& s = control<Slider>();
  EXPECT_EQ(s.value(), 7.0f) << "the value may come before the range in scene data";
  EXPECT_THAT(calls(), IsEmpty());
  s.setValue(7.2f);  // rounds to the current value
  EXPECT_THAT(calls(), IsEmpty());
  // 42 becomes 10 and fires once. The 11 that follows also becomes 10, which is no change, so the
  // list holds a single entry.
  s.setValue(42);
  s.setValue(11);  // clamps to the current value
  EXPECT_THAT(calls(), ElementsAre(Value(10)));
  calls().clear();
  NoReferenceContext ctx;
  s.type().op("setValue")->call(s, {Value(2.6)}, ctx);
  EXPECT_THAT(calls(), ElementsAre(Value(3)));
}

TEST_F(Widgets, BindingsToMissingTargetsOrOperationsAreLoadErrorsNamingTheField) {
  const struct {
    const char* binding;
    const char* message;
  } cases[] = {
      {R"({"target": "Sink", "call": "WidgetProbe.missing"})", "WidgetProbe has no operation 'missing'"},
      {R"({"target": "Sink", "call": "NoSuchType.poke"})", "unknown component type 'NoSuchType'"},
      {R"({"target": "Nowhere", "call": "WidgetProbe.poke"})", "no object at path 'Nowhere'"},
      {R"({"target": "Sink", "call": "WidgetProbe.takeBool", "args": [true, false]})", "takes 1 argument(s)"},
      {R"({"target": "Sink", "call": "poke"})", "\"Type.operation\""},
  };
  for (const auto& c : cases) {
    // Both controls go through the same five bindings, since each must report a bad one under its
    // own type name.
    for (const char* type : {"Toggle", "Slider"}) {
      const std::string error =
          loadError(std::string(R"({"type": ")") + type + R"(", "onValueChanged": [)" + c.binding + "]}");
      EXPECT_THAT(error, HasSubstr(std::string("component ") + type + ", field 'onValueChanged'")) << c.binding;
      EXPECT_THAT(error, HasSubstr(c.message)) << c.binding;
    }
  }
}

TEST_F(Widgets, BindingsThatFailWhenFiredAreLoggedAndTheRestStillRun) {
  // The second binding names an object that exists but carries no WidgetProbe. Loading accepts
  // that, and the lack is reported only when the toggle fires.
  loadScene(*engine, R"({"objects": [{"name": "Sink", "components": [{"type": "WidgetProbe"}]},
      {"name": "Doomed", "components": [{"type": "WidgetProbe"}]},
      {"name": "Panel", "components": [{"type": "Toggle", "onValueChanged": [
        {"target": "Doomed", "call": "WidgetProbe.poke"},
        {"target": "Panel", "call": "WidgetProbe.poke"},
        {"target": "Sink", "call": "WidgetProbe.fail"},
        {"target": "Sink", "call": "WidgetProbe.takeBool"}]}]}]})");
  // Doomed has to exist while the scene loads, as a binding to an unknown path is a load error. It
  // is destroyed afterwards, and a frame is run before the click.
  engine->destroy(objectAt(*engine, "Doomed"));
  runFrames(*engine, 1);
  EXPECT_TRUE(control<Toggle>().click());
  const Log& log = engine->log();
  EXPECT_TRUE(log.contains(LogLevel::Error, "Toggle on 'Panel': the target of WidgetProbe.poke is gone"));
  EXPECT_TRUE(log.contains(LogLevel::Error, "'Panel' has no WidgetProbe.poke"));
  EXPECT_TRUE(log.contains(LogLevel::Error, "probe broke"));
  EXPECT_THAT(calls(), ElementsAre(Value(true)));
}

}  // namespace
}  // namespace qm::test
