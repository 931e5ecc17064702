// The settings popup and the sensitivity slider: steering schemes with their
// pictures and event, sound, the delayed quality change (real time, also under a
// slowed clock), persistence across a restart, and the slider's floor.

#include "level/GameOverMenuManager.h"
#include "level/LevelRuns.h"
#include "level/PauseMenuManager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/render/quality.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "settings/SenstivityController.h"
#include "settings/SettingMenuManger.h"
#include "tests/frontend/menu_fixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace qm::test {
namespace {

using ::testing::ElementsAre;

// Object paths from the scene's root. kPanel is built from kSettings, so the two must stay in this
// order.
const std::string kSettings = "Canvas/Popups/Settings";
const std::string kPanel = kSettings + "/Panel";

// Adds the settings popup to the front menu fixture. The helpers dereference what they look up
// without a check, so they need a loaded scene in which the object carries that component.
class Settings : public FrontMenuTest {
 protected:
  // Enters the front menu and opens the popup through its button, as a player would. A test passes
  // tweak to prepare the profile; the default leaves it alone.
  void open(const std::function<void(PlayerDataSerializeable&)>& tweak = [](auto&) {}) {
    enter(tweak);
    click("Canvas/MainMenu/Settings");
  }
  std::string picture(const std::string& button) { return at(kPanel + "/" + button).getComponent<Image>()->sprite; }
  Toggle& toggle(const std::string& name) { return *at(kPanel + "/" + name).getComponent<Toggle>(); }
  SettingMenuManger& settings() { return *at(kSettings).getComponent<SettingMenuManger>(); }
};

// Runs each scheme from the saved profile first, then switches by button, and last tries an index
// that no scheme has.
TEST_F(Settings, SchemesSetTheFlagsPicturesAndEvent) {
  struct Case {
    int index;
    bool tilt, wheel;
    std::string tiltPic, wheelPic, buttonsPic, event;
  };
  // Buttons is the scheme with both flags off. In each row exactly one picture is the lit one,
  // ending in _on, so a picture left lit from another scheme would be noticed.
  const Case cases[] = {
      {0, false, false, "steer_tilt", "steer_wheel", "steer_buttons_on", "ChangeController ControllerType=Buttons"},
      {1, true, false, "steer_tilt_on", "steer_wheel", "steer_buttons", "ChangeController ControllerType=Tilt"},
      {2, false, true, "steer_tilt", "steer_wheel_on", "steer_buttons", "ChangeController ControllerType=Steering"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The old engine is destroyed before the static fields are reset, so whatever its teardown
    // writes to them is cleared as well.
    engine.reset();
    resetStatics();
    // Opening re-applies the saved scheme, sends its event and saves.
    open([&](PlayerDataSerializeable& p) { p.SelectedControl = c.index; });
    EXPECT_EQ(DrivingSettings::useAccelerometer, c.tilt);
    EXPECT_EQ(DrivingSettings::useSteeringWheel, c.wheel);
    EXPECT_EQ(picture("Tilt"), "textures/ui/" + c.tiltPic + ".png");
    EXPECT_EQ(picture("Steering"), "textures/ui/" + c.wheelPic + ".png");
    EXPECT_EQ(picture("Buttons"), "textures/ui/" + c.buttonsPic + ".png");
    // Looks at the last event alone, because entering the menu may send others before it.
    EXPECT_EQ(events().back(), c.event);
  }
  // The buttons switch and save; an unknown scheme changes nothing and only saves.
  click(kPanel + "/Tilt");
  // The popup of the last case, steering wheel, is still open here, so the click is a real change
  // from scheme 2 to 1.
  EXPECT_TRUE(DrivingSettings::useAccelerometer);
  EXPECT_EQ(profile().SelectedControl, 1);
  const std::size_t sentBefore = events().size();
  settings().ChangeController(7);
  EXPECT_TRUE(DrivingSettings::useAccelerometer);
  EXPECT_EQ(events().size(), sentBefore);
  // Loading again replaces the profile in memory, so the next check sees what was saved: still 1,
  // not the 7 passed in.
  PlayerDataController::Instance->Load();
  EXPECT_EQ(profile().SelectedControl, 1);
}

// The switch must act at once, be saved, and be applied again when the menu is next entered,
// before the popup is opened.
TEST_F(Settings, SoundSwitchesTheVolumeAndStaysOffOnTheNextEntry) {
  open();
  EXPECT_TRUE(toggle("Sound").isOn());
  toggle("Sound").click();
  EXPECT_FLOAT_EQ(masterVolume(*engine), 0.0f);
  // Reads the saved profile back, which shows that the click itself saved and that no closing step
  // is needed.
  PlayerDataController::Instance->Load();
  EXPECT_FALSE(profile().isSoundOn);
  enter();
  EXPECT_FLOAT_EQ(masterVolume(*engine), 0.0f);
  click("Canvas/MainMenu/Settings");
  EXPECT_FALSE(toggle("Sound").isOn());
}

// The change waits one second behind a dialog. The test looks shortly before and shortly after
// that moment, in both directions of the switch.
TEST_F(Settings, QualityChangesOneRealSecondLaterAlsoUnderASlowClock) {
  struct Case {
    double timeScale;
  };
  // At a scale of 0.001 one real second is a thousandth of a second of game time. A wait counted
  // in game time would still be pending when the frames below have run.
  for (const Case c : {Case{1.0}, Case{0.001}}) {
    SCOPED_TRACE(c.timeScale);
    engine.reset();
    resetStatics();
    open();
    EXPECT_FALSE(shown(kSettings + "/QualityDialog"));
    engine->setTimeScale(c.timeScale);
    toggle("Quality").click();
    EXPECT_TRUE(shown(kSettings + "/QualityDialog"));
    EXPECT_TRUE(shown(kSettings + "/QualityDialog/Panel/Warning"));
    // Level 1 is the quality before the change and 5 the one after it, so the click alone must not
    // alter it.
    EXPECT_EQ(qualityLevel(*engine), 1);
    runFrames(*engine, 54);  // 0.9 s of real time
    EXPECT_TRUE(shown(kSettings + "/QualityDialog"));
    EXPECT_EQ(qualityLevel(*engine), 1);
    // 54 + 7 makes 61 frames, about 1.017 s. The frame beyond 60 leaves room for rounding in the
    // summed frame times.
    runFrames(*engine, 7);
    EXPECT_FALSE(shown(kSettings + "/QualityDialog"));
    EXPECT_EQ(qualityLevel(*engine), 5);
    PlayerDataController::Instance->Load();
    EXPECT_TRUE(profile().isHighQuality);
    // Switching back shows the dialog without the warning.
    toggle("Quality").click();
    EXPECT_FALSE(shown(kSettings + "/QualityDialog/Panel/Warning"));
    runFrames(*engine, 61);
    EXPECT_EQ(qualityLevel(*engine), 1);
    engine->setTimeScale(1);
  }
}

TEST_F(Settings, ASettingsScreenWithoutAQualitySwitchOpens) {
  enter();
  settings().toggleQuality.reset();
  // Shown by hand before the popup opens. If opening it without a switch still reached the dialog
  // code and hid the dialog, the check below would notice.
  at(kSettings + "/QualityDialog").setShown(true);
  click("Canvas/MainMenu/Settings");
  EXPECT_TRUE(shown(kSettings + "/QualityDialog"));  // untouched
  EXPECT_TRUE(shown(kSettings));
}

// Changes three settings in one engine, then starts a second engine on the same data directory, so
// that nothing but the files can carry them over.
TEST_F(Settings, SettingsSurviveARestart) {
  const auto dataDir = freshDataDir();
  {
    engine = makeEngineOn(dataDir);
    ASSERT_EQ(engine->loadSceneNow("FrontMenu"), "");
    engine->frame(1.0 / 60.0);
    click("Canvas/MainMenu/Settings");
    click(kPanel + "/Steering");
    toggle("Sound").click();
    toggle("Quality").click();
    // The quality change is applied a second after the click, so the first run has to last that
    // long before its engine is destroyed.
    runFrames(*engine, 61);
  }
  engine.reset();
  resetStatics();
  engine = makeEngineOn(dataDir);  // a new run: volume 1, default quality, buttons steering
  // Makes sure the new run starts at full volume. The silence checked after loading the menu can
  // then come only from the saved profile. The popup is not opened in this run, so entering the
  // menu must be enough.
  ASSERT_FLOAT_EQ(masterVolume(*engine), 1.0f);
  ASSERT_EQ(engine->loadSceneNow("FrontMenu"), "");
  engine->frame(1.0 / 60.0);
  EXPECT_TRUE(DrivingSettings::useSteeringWheel);
  EXPECT_FALSE(DrivingSettings::useAccelerometer);
  EXPECT_FLOAT_EQ(masterVolume(*engine), 0.0f);
  EXPECT_EQ(qualityLevel(*engine), 5);
}

TEST_F(Settings, TheGhostsSwitchIsTheKeptRunsSettingAndSurvivesARestart) {
  const auto dataDir = freshDataDir();
  engine = makeEngineOn(dataDir);
  ASSERT_EQ(engine->loadSceneNow("FrontMenu"), "");
  engine->frame(1.0 / 60.0);
  click("Canvas/MainMenu/Settings");
  EXPECT_TRUE(toggle("Ghosts").isOn());  // ghosts are on until switched off
  toggle("Ghosts").click();
  // One setting is read in three places: through LevelRuns, through the console's static field,
  // and as a word in a file under the data directory.
  EXPECT_FALSE(LevelRuns::ghostsShown(*engine));
  EXPECT_EQ(Registry::global().findStatic("Ghosts")->field("show")->save(), Value(false));  // the console's Ghosts.show
  std::ifstream in(dataDir / "replays" / "ghosts");
  std::string word;
  in >> word;
  EXPECT_EQ(word, "off");

  // The order of the passes matters. The first finds the off left by the click above, and the
  // second starts from that and switches ghosts on before the scene loads.
  for (const bool shown : {false, true}) {
    engine.reset();
    resetStatics();
    engine = makeEngineOn(dataDir);
    // Switched on elsewhere (a gameplay scene's `set Ghosts.show true`) the popup follows.
    if (shown) LevelRuns::setGhostsShown(*engine, true);
    ASSERT_EQ(engine->loadSceneNow("FrontMenu"), "");
    engine->frame(1.0 / 60.0);
    click("Canvas/MainMenu/Settings");
    EXPECT_EQ(toggle("Ghosts").isOn(), shown);
  }
}

// The sensitivity slider in a small pause menu of its own.
class Sensitivity : public ::testing::Test {
 protected:
  void SetUp() override { resetStatics(); }
  void TearDown() override {
    engine.reset();
    resetStatics();
  }
  // Builds the scene with the popup still hidden, so a test decides when it opens. Without a
  // stored value no profile owner is created, and the controller has to manage without one.
  void start(std::optional<float> stored) {
    engine = makeEngine();
    if (stored) {
      // Creating the owner provides PlayerDataController::Instance, which the next line writes to,
      // so it must come first.
      engine->instantiate(engine->templateAsset("FrontProfileOwner"));
      PlayerDataController::Instance->playerData.SensivityValue = *stored;
    }
    // The slider's own minimum of 0.1 lies below the expected floor of 0.3, so the floor cannot
    // come from the slider's range. Both events call the controller on the slider object.
    loadScene(*engine, R"({"objects": [
      {"name": "Pause", "shown": false, "components": [{"type": "PauseMenuManager"}], "children": [
        {"name": "Slider", "components": [
          {"type": "Slider", "minValue": 0.1, "maxValue": 3,
           "onValueChanged": [{"target": "Pause/Slider", "call": "SenstivityController.OnValueChanged"}]},
          {"type": "SenstivityController", "slr": "Pause/Slider", "pauseMenuManager": "Pause"}]},
        {"name": "Close", "components": [{"type": "Button",
           "onClick": [{"target": "Pause/Slider", "call": "SenstivityController.HideFireTutorial"}]}]}]}]})");
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(Sensitivity, OpeningAppliesTheStoredValueWithItsFloor) {
  struct Case {
    std::optional<float> stored;
    float shownValue;
  };
  // A stored 0.1 is raised to 0.3, 2.0 passes unchanged, and with no profile the value is 1.0. The
  // static sensitivity is not reset between cases, but the expected values differ, so a leftover
  // would fail.
  for (const Case c : {Case{0.1f, 0.3f}, Case{2.0f, 2.0f}, Case{std::nullopt, 1.0f}}) {
    start(c.stored);
    objectAt(*engine, "Pause").setShown(true);
    EXPECT_FLOAT_EQ(objectAt(*engine, "Pause/Slider").getComponent<Slider>()->value(), c.shownValue);
    EXPECT_FLOAT_EQ(HudMenuManager::sensitivity, c.shownValue);
    engine.reset();
  }
}

TEST_F(Sensitivity, MovingTheSliderReachesTheCameraAndTheProfileAndCloseResumes) {
  start(1.0f);
  objectAt(*engine, "Pause").setShown(true);
  // Pausing slows the clock to a thousandth instead of stopping it.
  EXPECT_DOUBLE_EQ(engine->timeScale(), 0.001);
  // Setting the value fires onValueChanged, and the controller then writes both the static
  // sensitivity and the profile in memory.
  objectAt(*engine, "Pause/Slider").getComponent<Slider>()->setValue(1.7f);
  EXPECT_FLOAT_EQ(HudMenuManager::sensitivity, 1.7f);
  EXPECT_FLOAT_EQ(PlayerDataController::Instance->playerData.SensivityValue, 1.7f);
  PlayerDataController::Instance->Load();
  EXPECT_FLOAT_EQ(PlayerDataController::Instance->playerData.SensivityValue, 1.0f);  // not saved here
  // The button reaches HideFireTutorial, which here hides the pause menu and sets the clock back
  // to normal speed.
  EXPECT_TRUE(objectAt(*engine, "Pause/Close").getComponent<Button>()->click());
  EXPECT_FALSE(objectAt(*engine, "Pause").shown());
  EXPECT_DOUBLE_EQ(engine->timeScale(), 1.0);
}

}  // namespace
}  // namespace qm::test
