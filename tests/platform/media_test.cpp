// Sound, animation and drawing state components, the device settings beside them,
// and the scene data form of every state component.

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <stdexcept>

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// `count` cull distances as a JSON array: 0, 2.5, 5, ...
std::string distancesJson(int count) {
  // Multiples of 2.5 in this range are exact in a float, so they can be compared without
  // tolerance. A count of 32 ends at 77.5, and a count of 0 gives an empty array.
  Value::Array a;
  for (int i = 0; i < count; ++i) a.push_back(floatToValue(2.5f * static_cast<float>(i)));
  return Value(std::move(a)).toJson();
}

// Throws when the component is missing, so a mistake in a test's scene ends that test with the
// path in the message instead of a null dereference.
template <class T>
T& componentAt(Engine& engine, const std::string& path) {
  T* c = objectAt(engine, path).getComponent<T>();
  if (!c) throw std::runtime_error("no such component at " + path);
  return *c;
}

// Calls an operation by its name through the type's table instead of the C++ method, so the test
// also covers its registration and the conversion of arguments and result. A name missing from the
// table throws.
Value callOp(Component& c, const std::string& op, std::vector<Value> args = {}) {
  const OpInfo* info = c.type().op(op);
  if (!info) throw std::logic_error(c.type().name + " has no operation " + op);
  NoReferenceContext ctx;
  return info->call(c, args, ctx);
}

// The same JSON text is both the scene that is loaded and the list of expected values. A field
// added to one of these types must also be given a value here, or the test fails.
TEST(StateComponents, EveryFieldReadsBackWhatTheSceneSetAndSurvivesACopy) {
  auto engine = makeEngine();
  const std::string components = R"([
      {"type": "Image", "sprite": "ui/gauge", "color": [0.5, 0.25, 1, 0.75], "fillAmount": 0.4,
       "fillMethod": "radial", "fillOrigin": 2, "fillClockwise": false, "preserveAspect": true,
       "raycastTarget": false, "cornerRadius": 12, "shadow": 6},
      {"type": "UIFade", "duration": 0.5, "fadeOut": true},
      {"type": "Toggle", "interactable": false, "isOn": true,
       "onValueChanged": [{"target": "All", "call": "Toggle.setIsOn", "args": [false]}], "graphic": "All/Check"},
      {"type": "Slider", "minValue": -2, "maxValue": 8.5, "wholeNumbers": true, "interactable": false,
       "value": 3, "onValueChanged": [{"target": "All", "call": "Slider.setValue"}], "fillRect": "All/Check",
       "handleRect": "All"},
      {"type": "Text", "text": "Grüße", "fontSize": 40, "color": [0, 0.5, 1, 1], "align": "right",
       "verticalAlign": "bottom", "bold": true},
      {"type": "Button", "interactable": false, "onClick": [], "normalColor": [1, 1, 1, 1],
       "hoverColor": [0.5, 0.5, 0.5, 1], "pressedColor": [0.25, 0.25, 0.25, 1], "disabledColor": [1, 0, 0, 0.5]},
      {"type": "UICanvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 1, "sortOrder": 3},
      {"type": "UILayout", "anchorMin": [0, 0.5], "anchorMax": [1, 1], "offsetMin": [10, -20],
       "offsetMax": [-10, 20], "pivot": [0, 1]},
      {"type": "AudioSource", "clip": "engine_idle", "volume": 0.3, "loop": true, "playOnAwake": false,
       "mute": true, "pitch": 1.25, "spatialBlend": 1, "minDistance": 3, "maxDistance": 80},
      {"type": "Animator", "controller": "ArmController", "speed": 1.5},
      {"type": "ParticleSystem", "playOnAwake": false, "emission": false, "rate": 40, "lifetime": 2.5,
       "startSpeed": 3, "spread": 10, "startSize": 0.25, "endSize": 2, "gravity": -0.5,
       "startColor": [1, 0.5, 0, 1], "endColor": [0.5, 0.5, 0.5, 0]},
      {"type": "Camera", "fieldOfView": 45, "nearClip": 0.1, "farClip": 750, "depth": -1,
       "layerCullDistances": )" + distancesJson(32) + R"(},
      {"type": "MeshRenderer", "material": "TruckPaint", "mesh": "TruckBody", "size": [2, 0.5, 4],
       "offset": [0, 1, -0.5], "castShadows": false},
      {"type": "RoadRenderer", "material": "asphalt", "points": [[0, 0, 0], [0, 0, 50], [20, 1, 80]],
       "width": 10, "closed": true},
      {"type": "TerrainRenderer", "material": "grass"},
      {"type": "Light", "lightType": "spot", "color": [1, 0.5, 0.25], "intensity": 2, "range": 25,
       "spotAngle": 30, "castShadows": false},
      {"type": "RenderSettings", "ambientColor": [0.25, 0.25, 0.5], "ambientGroundColor": [0.3, 0.2, 0.1],
       "skyTopColor": [0, 0, 1], "skyHorizonColor": [1, 1, 1], "fogColor": [0.5, 0.5, 0.5], "fogStart": 20,
       "fogEnd": 300, "cloudCover": 0.7}])";
  loadScene(*engine, R"({"objects": [{"name": "All", "children": [{"name": "Check"}], "components": )" +
                         components + "}]}");
  SceneObject& original = objectAt(*engine, "All");
  // The copy is compared with the same input as the original, so its object references and event
  // calls must save in the same form too.
  const SceneObject& copy = engine->instantiate(original);
  const Value inputs = Value::parseJson(components);
  for (const SceneObject* obj : {static_cast<const SceneObject*>(&original), &copy}) {
    for (const Value& input : inputs.asArray()) {
      const TypeInfo& type = *Registry::global().find(input.find("type")->asString());
      const Component* c = obj->getComponent(type.type);
      ASSERT_NE(c, nullptr) << type.name;
      // Walks the fields the type declares and not the keys in the JSON. That way a field the
      // scene forgot is reported instead of silently left untested.
      for (const FieldInfo& f : type.fields) {
        const Value* expected = input.find(f.name);
        ASSERT_NE(expected, nullptr) << type.name << "." << f.name << " is not set by the scene";
        EXPECT_EQ(f.save(*c), *expected) << (obj == &copy ? "copy " : "") << type.name << "." << f.name << ": "
                                         << f.save(*c).toJson();
      }
    }
  }
}

// ---- audio ------------------------------------------------------------------------

class Audio : public ::testing::Test {
 protected:
  // Radio starts hidden and leaves playOnAwake at its default, while Horn is shown with it turned
  // off. The tests use Radio for starting on show and Horn for explicit requests.
  void SetUp() override {
    engine = makeEngine();
    loadScene(*engine, R"({"objects": [
        {"name": "Radio", "shown": false, "components": [{"type": "AudioSource", "clip": "tune"}]},
        {"name": "Horn", "components": [{"type": "AudioSource", "clip": "honk", "playOnAwake": false}]}]})");
  }
  AudioSource& source(const std::string& path) { return componentAt<AudioSource>(*engine, path); }
  std::unique_ptr<Engine> engine;
};

TEST_F(Audio, PlayOnAwakePlaysEachTimeTheObjectIsShownAndHidingStops) {
  AudioSource& radio = source("Radio");
  EXPECT_FALSE(radio.isPlaying());
  objectAt(*engine, "Radio").setShown(true);
  EXPECT_TRUE(radio.isPlaying());
  // The count goes up with each start and is not reset by hiding, so the second showing below
  // brings it to 2.
  EXPECT_EQ(radio.playCount(), 1);
  runSeconds(*engine, 5);
  EXPECT_TRUE(radio.isPlaying()) << "a clip plays until stopped while its length is unknown";
  objectAt(*engine, "Radio").setShown(false);
  EXPECT_FALSE(radio.isPlaying());
  objectAt(*engine, "Radio").setShown(true);
  EXPECT_EQ(radio.playCount(), 2);
  EXPECT_FALSE(source("Horn").isPlaying());
  // Horn was visible the whole time, so its zero count comes from playOnAwake being off.
  EXPECT_EQ(source("Horn").playCount(), 0);
}

TEST_F(Audio, PlayStopAndOneShotsByName) {
  AudioSource& horn = source("Horn");
  callOp(horn, "Play");
  // A second Play on a source that is already playing counts as a new start, which is why the
  // count below is 2.
  callOp(horn, "Play");
  EXPECT_TRUE(horn.isPlaying());
  EXPECT_EQ(horn.playCount(), 2);
  callOp(horn, "PlayOneShot", {Value("beep")});
  callOp(horn, "PlayOneShot", {Value("beep")});
  callOp(horn, "Stop");
  EXPECT_FALSE(horn.isPlaying());
  // Repeated clips are kept as separate entries in order of request, and Stop does not clear the
  // list.
  EXPECT_THAT(horn.oneShotClips(), ElementsAre("beep", "beep"));

  // A long session keeps only the recent one-shots, and still counts them all.
  for (int i = 0; i < 100; ++i) horn.PlayOneShot("tick" + std::to_string(i));
  // The 2 beeps and 100 ticks make 102, although the list itself holds fewer.
  EXPECT_EQ(horn.oneShotCount(), 102u);
  ASSERT_EQ(horn.oneShotClips().size(), AudioSource::kRecentOneShots);
  // The oldest entries are dropped first. If the limit were 10, the list would run from tick90 to
  // tick99. The index works only while the limit is at most 100, the number of ticks played.
  EXPECT_EQ(horn.oneShotClips().front(), "tick" + std::to_string(100 - AudioSource::kRecentOneShots));
  EXPECT_EQ(horn.oneShotClips().back(), "tick99");
}

TEST_F(Audio, HiddenOrDisabledSourcesIgnoreRequestsWithAWarning) {
  AudioSource& radio = source("Radio");
  radio.Play();
  radio.PlayOneShot("beep");
  radio.PlayDelayed(0.1f);
  AudioSource& horn = source("Horn");
  // Disabling the component has the same effect as hiding its object: the request is dropped with
  // a warning, not kept for later.
  horn.setEnabled(false);
  horn.Play();
  // Runs well past the 0.1 second delay, so a delayed request that had been accepted while hidden
  // would have come due by now.
  runSeconds(*engine, 0.5);
  EXPECT_FALSE(radio.isPlaying());
  EXPECT_THAT(radio.oneShotClips(), IsEmpty());
  EXPECT_EQ(horn.playCount(), 0);
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "AudioSource on 'Radio': Play ignored"));
  EXPECT_TRUE(engine->log().contains(LogLevel::Warning, "AudioSource on 'Horn': Play ignored"));
}

TEST_F(Audio, PlayDelayedWaitsGameTimeAndIsDroppedByStopOrHiding) {
  // At half speed, game time and real time differ, so the test can tell which of them the delay
  // follows.
  engine->setTimeScale(0.5);
  AudioSource& horn = source("Horn");
  callOp(horn, "PlayDelayed", {Value(0.5)});
  callOp(horn, "PlayDelayed", {Value(1)});  // replaces the first request
  // 0.9 game seconds is past the first request's 0.5 but short of the second one's 1. Silence here
  // shows that the first request was replaced and not queued beside the second.
  runSeconds(*engine, 0.9);
  EXPECT_FALSE(horn.isPlaying());
  // The total is now 1.1 game seconds, which passes the delay of 1. At half speed that took about
  // 2.2 real seconds, hence the realtime check below.
  runSeconds(*engine, 0.2);
  EXPECT_TRUE(horn.isPlaying());
  EXPECT_EQ(horn.playCount(), 1);
  EXPECT_GT(engine->realtime(), 2.0) << "game time runs at half speed";

  // The two ways to drop a waiting request, each run through the same steps.
  const std::function<void()> cancels[] = {[&] { horn.Stop(); }, [&] { horn.object().setShown(false); }};
  for (const auto& cancel : cancels) {
    horn.object().setShown(true);
    // Ends the playback left over from the first part, so that isPlaying() below speaks only for
    // the new request.
    horn.Stop();
    horn.PlayDelayed(0.2f);
    cancel();
    // The source must be visible again before the wait. Otherwise a request that survived the
    // hiding would be ignored for being hidden, and the test would pass for the wrong reason.
    horn.object().setShown(true);
    runSeconds(*engine, 1);
    EXPECT_FALSE(horn.isPlaying());
    // The count is still the 1 from the first part, so the dropped request did not start and stop
    // unseen either. Showing Horn again adds nothing, because its playOnAwake is off.
    EXPECT_EQ(horn.playCount(), 1);
  }
}

TEST(Volume, SourceAndMasterVolumesAreClampedToUnitRange) {
  struct Case {
    float in, out;
  };
  // NaN needs its own case: each ordered comparison with it is false, so a clamp built from plain
  // comparisons can let it through. Here it has to become 0, which is silence.
  const Case cases[] = {{0.3f, 0.3f}, {0, 0}, {1, 1}, {-1, 0}, {4, 1}, {kNaN, 0}};
  auto engine = makeEngine();
  AudioSource& s = engine->createObject("S").addComponent<AudioSource>();
  EXPECT_EQ(s.volume(), 1.0f);
  EXPECT_EQ(masterVolume(*engine), 1.0f);
  for (const Case& c : cases) {
    s.setVolume(c.in);
    setMasterVolume(*engine, c.in);
    EXPECT_EQ(s.volume(), c.out) << c.in;
    EXPECT_EQ(masterVolume(*engine), c.out) << c.in;
    // The master volume must also reach the device settings, already clamped.
    EXPECT_EQ(engine->device().masterVolume, c.out) << c.in;
  }
}

// ---- animation --------------------------------------------------------------------

TEST(AnimatorParameters, UnknownParametersReadZeroAndEachKindKeepsItsOwnNames) {
  auto engine = makeEngine();
  Animator& a = engine->createObject("Arm").addComponent<Animator>();
  // Reading a parameter that was never set gives 0 or false and does not throw.
  EXPECT_EQ(a.GetFloat("Lift"), 0.0f);
  EXPECT_FALSE(a.GetBool("Open"));
  EXPECT_FALSE(a.isTriggerSet("Dump"));
  callOp(a, "SetFloat", {Value("Lift"), Value(0.75)});
  callOp(a, "SetBool", {Value("Open"), Value(true)});
  // 0.75 is exact in a float, so the value survives the trip through the parameter and can be
  // compared directly.
  EXPECT_EQ(callOp(a, "GetFloat", {Value("Lift")}), Value(0.75));
  EXPECT_EQ(callOp(a, "GetBool", {Value("Open")}), Value(true));
  // Lift holds a non-zero number but reads false as a bool, and Open is true but reads 0 as a
  // float. The kinds do not share names or convert into each other.
  EXPECT_FALSE(a.GetBool("Lift"));
  EXPECT_EQ(a.GetFloat("Open"), 0.0f);
  a.SetBool("Open", false);
  EXPECT_FALSE(a.GetBool("Open"));
}

TEST(AnimatorParameters, TriggerStaysSetUntilResetOrConsumed) {
  auto engine = makeEngine();
  Animator& a = engine->createObject("Arm").addComponent<Animator>();
  callOp(a, "SetTrigger", {Value("Dump")});
  // Frames alone do not clear a trigger. It waits until something resets or consumes it.
  runFrames(*engine, 3);
  EXPECT_EQ(callOp(a, "isTriggerSet", {Value("Dump")}), Value(true));
  callOp(a, "ResetTrigger", {Value("Dump")});
  EXPECT_FALSE(a.isTriggerSet("Dump"));

  a.SetTrigger("Dump");
  a.SetTrigger("Dump");  // setting twice is still one pending trigger
  // Consuming reports whether the trigger was set and clears it in the same call, so the second
  // call below returns false even though SetTrigger ran twice.
  EXPECT_TRUE(a.consumeTrigger("Dump"));
  EXPECT_FALSE(a.isTriggerSet("Dump"));
  EXPECT_FALSE(a.consumeTrigger("Dump"));
  EXPECT_FALSE(a.GetBool("Dump"));
}

// ---- drawing ----------------------------------------------------------------------

TEST(Particles, PlayOnAwakeStartsWhenShownAndHiddenSystemsDoNotPlay) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [{"name": "Exhaust", "shown": false, "components": [
      {"type": "ParticleSystem"}]}, {"name": "Sparks", "components": [
      {"type": "ParticleSystem", "playOnAwake": false}]}]})");
  ParticleSystem& exhaust = componentAt<ParticleSystem>(*engine, "Exhaust");
  ParticleSystem& sparks = componentAt<ParticleSystem>(*engine, "Sparks");
  EXPECT_FALSE(exhaust.isPlaying());
  // A Play request on a hidden system has no effect. The system starts when it is shown because
  // playOnAwake is on by default, as the first entry of the scene leaves it unset.
  exhaust.Play();
  EXPECT_FALSE(exhaust.isPlaying());
  objectAt(*engine, "Exhaust").setShown(true);
  EXPECT_TRUE(exhaust.isPlaying());
  EXPECT_FALSE(sparks.isPlaying());
  callOp(sparks, "Play");
  // Emission and playing are separate states: with emission off the system still counts as playing
  // until Stop is called.
  callOp(sparks, "setEmission", {Value(false)});
  EXPECT_TRUE(sparks.isPlaying());
  EXPECT_FALSE(sparks.emission);
  callOp(sparks, "Stop");
  EXPECT_FALSE(sparks.isPlaying());
  objectAt(*engine, "Exhaust").setShown(false);
  EXPECT_FALSE(exhaust.isPlaying());
}

TEST(CameraCulling, SceneDataGivesOneDistancePerLayerOrNone) {
  // An empty list and a full one of 32 are the two valid forms. 31 and 33 test either side of the
  // limit, and 1 shows that a short list is not filled up.
  const struct {
    int count;
    bool loads;
  } cases[] = {{0, true}, {32, true}, {31, false}, {33, false}, {1, false}};
  for (const auto& c : cases) {
    auto engine = makeEngine();
    const std::string json = R"({"objects": [{"name": "Cam", "components": [{"type": "Camera",
        "layerCullDistances": )" + distancesJson(c.count) + "}]}]}";
    const std::string error = engine->loadSceneFromValue("Inline", Value::parseJson(json));
    if (!c.loads) {
      // The error must lead to the exact field in the scene, and the next check wants the number
      // of entries that were found.
      EXPECT_THAT(error, HasSubstr("object 'Cam', component Camera, field 'layerCullDistances'")) << c.count;
      EXPECT_THAT(error, HasSubstr("found " + std::to_string(c.count))) << c.count;
      // A rejected scene leaves no camera to look at, so the lookups below would throw.
      continue;
    }
    ASSERT_EQ(error, "") << c.count;
    const Camera& cam = componentAt<Camera>(*engine, "Cam");
    // The entry for a layer is 2.5 times its index: layer 4 gives 10 and layer 31, the last, gives
    // 77.5. With an empty list both read 0.
    EXPECT_EQ(cam.layerCullDistance(4), c.count ? 10.0f : 0.0f) << c.count;
    EXPECT_EQ(cam.layerCullDistance(31), c.count ? 77.5f : 0.0f) << c.count;
    // Layer 32 is one past the end of the array and must give 0 instead of reading beyond it.
    EXPECT_EQ(cam.layerCullDistance(32), 0.0f) << "no such layer";
  }
}

TEST(CameraCulling, DistancesSetInCodeReadBackPerLayer) {
  auto engine = makeEngine();
  Camera& cam = engine->createObject("Cam").addComponent<Camera>();
  // A camera created in code starts with 32 zeros, the same state that an empty list in scene data
  // gives.
  EXPECT_EQ(cam.layerCullDistances(), (std::array<float, 32>{}));
  std::array<float, 32> d{};
  d[8] = 120;
  cam.setLayerCullDistances(d);
  EXPECT_EQ(cam.layerCullDistance(8), 120.0f);
  EXPECT_EQ(cam.layerCullDistances(), d);
  // Setting a single layer still saves all 32 entries, the length that scene data accepts.
  EXPECT_EQ(cam.type().field("layerCullDistances")->save(cam).asArray().size(), 32u);
}

TEST(CameraLookup, MainCameraIsTheActiveCameraOfTheFirstShownObjectTaggedSo) {
  auto engine = makeEngine();
  loadScene(*engine, R"({"objects": [
      {"name": "Hidden", "tag": "MainCamera", "shown": false, "components": [{"type": "Camera"}]},
      {"name": "Off", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "Plain", "tag": "MainCamera"},
      {"name": "Mirror", "components": [{"type": "Camera"}]},
      {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
  // The four objects before Main each miss one condition: Hidden is not shown, Off has its camera
  // disabled, Plain has no camera and Mirror has no tag. The search has to pass over tagged
  // objects without a usable camera instead of stopping at the first tag.
  EXPECT_EQ(mainCamera(*engine), objectAt(*engine, "Main").getComponent<Camera>());
  objectAt(*engine, "Main").setShown(false);
  // Mirror still has an active camera, but without the tag it is no substitute, so callers must be
  // ready for null.
  EXPECT_EQ(mainCamera(*engine), nullptr);
  objectAt(*engine, "Hidden").setShown(true);
  // The lookup follows the current state, so a camera hidden at load is found once its object is
  // shown.
  EXPECT_EQ(mainCamera(*engine), objectAt(*engine, "Hidden").getComponent<Camera>());
}

TEST(Renderers, MeshRendererCarriesTheRendererPartWhichIsNotPlacedAlone) {
  auto engine = makeEngine();
  // Renderer is known by name but only as a base part, so the loader refuses it when a scene
  // places it directly.
  EXPECT_THAT(engine->loadSceneFromValue(
                  "Inline", Value::parseJson(R"({"objects": [{"name": "R", "components": [{"type": "Renderer"}]}]})")),
              HasSubstr("component type 'Renderer' cannot be placed"));
  loadScene(*engine, R"({"objects": [{"name": "Truck", "components": [
      {"type": "MeshRenderer", "mesh": "Body", "material": "Paint"}]}]})");
  // Asking for the base type finds the derived component, so code that only needs the material
  // does not have to know the kind of renderer.
  Renderer* r = objectAt(*engine, "Truck").getComponent<Renderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->material, "Paint");
  callOp(*r, "setMaterial", {Value("Blink")});
  EXPECT_EQ(r->material, "Blink");
  // The cast is valid because the scene above put a MeshRenderer there. Changing the material
  // through the base leaves the mesh as it was.
  EXPECT_EQ(static_cast<MeshRenderer*>(r)->mesh, "Body");
}

TEST(Quality, LevelIsClampedToTheNamedLevels) {
  auto engine = makeEngine();
  // The highest level comes from the list of names, so the cases below adapt when levels are added
  // or removed.
  const int highest = static_cast<int>(qualityNames(*engine).size()) - 1;
  // The case {1, 1} needs at least two levels. With one name, a level of 1 would be clamped to 0.
  ASSERT_GT(highest, 0);
  const struct {
    int in, out;
  } cases[] = {{1, 1}, {0, 0}, {-3, 0}, {highest, highest}, {highest + 1, highest}, {1000, highest}};
  for (const auto& c : cases) {
    setQualityLevel(*engine, c.in);
    EXPECT_EQ(qualityLevel(*engine), c.out) << c.in;
  }
  // With no names the highest index works out as -1. The level must still be 0, so the lower limit
  // has to win over the upper one.
  engine->device().qualityNames.clear();
  setQualityLevel(*engine, 3);
  EXPECT_EQ(qualityLevel(*engine), 0);
}

}  // namespace
}  // namespace qm::test
