// The desktop input: SDL events made by hand go in, the engine's Input comes out.

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/vehicle/driving_controls.h"
#include "platform/core/engine.h"
#include "platform/window/desktop_devices.h"
#include "platform/window/sdl_input.h"
#include "tests/support/fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace qm {
namespace {

// Only the scancode is filled in, not the keycode: the bindings go by the physical key, whatever
// layout is in use.
SDL_Event keyEvent(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  return e;
}

// The pad number stands for SDL's instance id. No device with that id has to be open; the input
// keeps readings for each id it hears from, which lets the tests play several pads without
// hardware.
SDL_Event axisEvent(std::int32_t pad, SDL_GameControllerAxis axis, std::int16_t value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = static_cast<std::uint8_t>(axis);
  e.caxis.value = value;
  return e;
}

SDL_Event buttonEvent(std::int32_t pad, SDL_GameControllerButton button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = static_cast<std::uint8_t>(button);
  return e;
}

// Unlike the controller events, this carries the bare axis number of the device. It has a meaning
// only through a joystick mapping in the bindings.
SDL_Event joyAxisEvent(std::int32_t stick, int axis, std::int16_t value) {
  SDL_Event e{};
  e.type = SDL_JOYAXISMOTION;
  e.jaxis.which = stick;
  e.jaxis.axis = static_cast<std::uint8_t>(axis);
  e.jaxis.value = value;
  return e;
}

// The button is again the device's own number, counted from 0, and not one of SDL's controller
// buttons.
SDL_Event joyButtonEvent(std::int32_t stick, int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.which = stick;
  e.jbutton.button = static_cast<std::uint8_t>(button);
  return e;
}

SDL_Event mouseButton(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL reports the place and the step separately. Callers must keep the two in agreement by hand,
// as a real mouse would.
SDL_Event mouseMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

// Holds an Input and a Log with an SdlInput between them and the events. GoogleTest builds a new
// fixture for each test, so held keys and bindings do not carry over from one test to another, but
// they do carry over between the cases of a loop.
class SdlInputTest : public ::testing::Test {
 protected:
  void press(SDL_Scancode sc) { sdl.handleEvent(keyEvent(sc, true)); }
  void release(SDL_Scancode sc) { sdl.handleEvent(keyEvent(sc, false)); }
  // What the engine does at the end of its frame, then the window's frame listener.
  void endFrame() {
    // Input closes its frame before SdlInput is told about it. Tests must call the pair together:
    // it is what clears the fresh presses and movements and lets a release that was held back come
    // through.
    input.endFrame();
    sdl.afterFrame();
  }
  // Each call writes into a fresh directory, so no older file is in the way. The temporary stream
  // is closed before loadBindings opens the file.
  void useBindings(const std::string& json) {
    const std::filesystem::path file = test::freshDataDir() / "bindings.json";
    std::ofstream(file) << json;
    sdl.loadBindings(file);
  }

  // SdlInput is built from references to the other two, so it has to be declared after them; it is
  // then also destroyed first.
  Input input;
  Log log;
  SdlInput sdl{input, log};
};

TEST_F(SdlInputTest, DefaultKeysPressTheKeysTheGameReads) {
  struct Case {
    SDL_Scancode physical;
    Key engine;
  };
  // Several physical keys may lead to one engine key, as W and the up arrow both do to Key::W.
  const Case cases[] = {
      {SDL_SCANCODE_W, Key::W},          {SDL_SCANCODE_UP, Key::W},      {SDL_SCANCODE_DOWN, Key::S},
      {SDL_SCANCODE_LEFT, Key::A},       {SDL_SCANCODE_RIGHT, Key::D},   {SDL_SCANCODE_SPACE, Key::Space},
      {SDL_SCANCODE_LSHIFT, Key::LeftShift}, {SDL_SCANCODE_C, Key::C},   {SDL_SCANCODE_G, Key::G},
      {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_AC_BACK, Key::Escape},  // the device back key
      {SDL_SCANCODE_Q, Key::Q},          {SDL_SCANCODE_E, Key::E},
      {SDL_SCANCODE_R, Key::R},          {SDL_SCANCODE_F5, Key::F5},     {SDL_SCANCODE_1, Key::Num1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.physical));
    press(c.physical);
    EXPECT_TRUE(input.isDown(c.engine));
    EXPECT_TRUE(input.wentDown(c.engine));
    release(c.physical);
    EXPECT_FALSE(input.isDown(c.engine));
    // Ends the frame so that the press just made is no longer new. Without it, wentDown could
    // still be true from W when the up arrow is tried next.
    endFrame();
  }
  // The arrows drive through their bindings only, not as arrow keys as well.
  press(SDL_SCANCODE_UP);
  EXPECT_FALSE(input.isDown(Key::Up));
  // The throttle comes through Key::W, which the up arrow is bound to.
  EXPECT_EQ(keyboardDrivingInput(input).throttle, 1.0f);
}

TEST_F(SdlInputTest, AKeyHeldTwiceStaysDownUntilBothAreLetGo) {
  // Both keys are bound to the throttle. Letting go of one must not clear Key::W while the other
  // still holds it, so the input has to know which keys are down and not just the last event.
  press(SDL_SCANCODE_W);
  press(SDL_SCANCODE_UP);
  release(SDL_SCANCODE_W);
  EXPECT_TRUE(input.isDown(Key::W));
  release(SDL_SCANCODE_UP);
  EXPECT_FALSE(input.isDown(Key::W));

  // Repeats of a held key are not new presses.
  press(SDL_SCANCODE_C);
  // After this the first press of C is old, so a wentDown seen below could come only from the
  // repeat.
  endFrame();
  SDL_Event repeat = keyEvent(SDL_SCANCODE_C, true);
  // SDL marks the events of a held key with a repeat value other than 0.
  repeat.key.repeat = 1;
  sdl.handleEvent(repeat);
  EXPECT_FALSE(input.wentDown(Key::C));
}

TEST_F(SdlInputTest, LosingFocusLetsGoOfEverything) {
  press(SDL_SCANCODE_W);
  // Button A leads to Key::Space by default, so a keyboard key and a gamepad button are both held
  // when the focus goes.
  sdl.handleEvent(buttonEvent(0, SDL_CONTROLLER_BUTTON_A, true));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  // Without the focus the window may not hear of the releases, so whatever is held has to be
  // dropped now or it would stay down.
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  sdl.handleEvent(focus);
  EXPECT_FALSE(input.isDown(Key::W));
  EXPECT_FALSE(input.isDown(Key::Space));
}

TEST_F(SdlInputTest, RemappedKeysReplaceTheDefaultsOfTheirAction) {
  // Keys are written with SDL's scancode names. The note entry is accepted without a warning, and
  // an empty list takes the keys from an action.
  useBindings(R"({"note": "arrows only", "keys": {"Throttle": ["I", "Keypad 8"], "CameraView": ["Left Shift"],
                   "Nitro": []}})");
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);
  // The two new keys are tried one after the other, with a release between them, so each has to
  // work by itself.
  press(SDL_SCANCODE_I);
  EXPECT_TRUE(input.isDown(Key::W));
  release(SDL_SCANCODE_I);
  press(SDL_SCANCODE_KP_8);
  EXPECT_TRUE(input.isDown(Key::W));
  release(SDL_SCANCODE_KP_8);
  // W no longer drives, and Left Shift switches the view instead of the nitro.
  press(SDL_SCANCODE_W);
  EXPECT_EQ(keyboardDrivingInput(input).throttle, 0.0f);
  // Left Shift must do its new job and lose the old one: it is named under CameraView, and Nitro
  // has no key left.
  press(SDL_SCANCODE_LSHIFT);
  EXPECT_TRUE(input.wentDown(Key::C));
  EXPECT_FALSE(input.isDown(Key::LeftShift));
  // Actions the file leaves out keep their defaults.
  press(SDL_SCANCODE_S);
  EXPECT_TRUE(input.isDown(Key::S));
}

// The shipped file spells out the defaults, so a player can start from it.
TEST_F(SdlInputTest, TheShippedBindingsAreTheDefaults) {
  sdl.loadBindings(test::contentDir() / "bindings.json");
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);
  // The comparison goes action by action, so a default changed in the code or in the shipped file
  // alone makes the test fail and name the action.
  const InputBindings d = InputBindings::defaults();
  // The index is cast to InputAction, which needs the actions to be numbered from 0 without gaps.
  for (std::size_t a = 0; a < InputBindings::kActions; ++a) {
    SCOPED_TRACE(std::string(actionName(static_cast<InputAction>(a))));
    EXPECT_EQ(sdl.bindings().keys[a], d.keys[a]);
    EXPECT_EQ(sdl.bindings().buttons[a], d.buttons[a]);
    // Stops on a different length, because the loop below indexes both lists with the same number.
    ASSERT_EQ(sdl.bindings().axes[a].size(), d.axes[a].size());
    for (std::size_t i = 0; i < d.axes[a].size(); ++i) {
      EXPECT_EQ(sdl.bindings().axes[a][i].axis, d.axes[a][i].axis);
      EXPECT_EQ(sdl.bindings().axes[a][i].positive, d.axes[a][i].positive);
    }
  }
  EXPECT_FLOAT_EQ(sdl.bindings().deadZone, d.deadZone);
  EXPECT_TRUE(sdl.bindings().joysticks.empty());
}

// The player's own file in the data directory comes before the shipped one.
TEST(DesktopBindings, ThePlayersFileComesFirst) {
  EngineConfig cfg;
  cfg.contentDir = test::contentDir();
  cfg.dataDir = test::freshDataDir();
  Engine engine(cfg);
  // The data directory is fresh and holds no bindings yet, so the answer falls back to the content
  // directory.
  EXPECT_EQ(DesktopDevices::bindingsFile(engine), test::contentDir() / "bindings.json");
  // Written after the engine was made, on purpose: the choice has to be made when bindingsFile is
  // asked, not when the engine starts. An empty object is enough, since only the file's presence
  // counts here.
  std::ofstream(cfg.dataDir / "bindings.json") << "{}";
  EXPECT_EQ(DesktopDevices::bindingsFile(engine), cfg.dataDir / "bindings.json");
}

TEST_F(SdlInputTest, ABadBindingsFileWarnsOnceAndKeepsTheDefaults) {
  // Each row pairs a bad file with the part of the warning that tells the place, down to the list
  // index where there is one.
  struct Case {
    const char* json;
    const char* place;
  };
  // Syntax faults are placed by line, others by their path in the file. Axis 300 is refused
  // because numbers go from 0 to 255, range [1, 1] because its ends coincide, and 40000 because it
  // lies beyond what a 16-bit reading can be.
  const Case cases[] = {
      {"{\"keys\": {\"Throttle\": [\"I\"]\n  \"Brake\": []}}", "line 2, column"},
      {R"({"keys": {"Fly": ["I"]}})", "keys: unknown action 'Fly'"},
      {R"({"keys": {"Throttle": ["I", "NoSuchKey"]}})", "keys.Throttle[1]: unknown key 'NoSuchKey'"},
      {R"({"keys": {"Throttle": "I"}})", "keys.Throttle: expected a list"},
      {R"({"gamepad": {"buttons": {"Handbrake": ["z"]}}})", "gamepad.buttons.Handbrake[0]: unknown button 'z'"},
      {R"({"gamepad": {"axes": {"Throttle": ["sideways"]}}})", "gamepad.axes.Throttle[0]: unknown axis"},
      {R"({"gamepad": {"deadZone": 3}})", "gamepad.deadZone"},
      {R"({"keyz": {}})", "unknown entry 'keyz'"},
      {R"({"joystick": {"axes": {"Throttle": {"axis": 300}}}})",
       "joystick.axes.Throttle.axis: expected an axis number from 0 to 255"},
      {R"({"joystick": {"axes": {"Throttle": {"axis": 1.5}}}})", "joystick.axes.Throttle.axis: expected an axis number"},
      {R"({"joystick": {"axes": {"Throttle": {"range": [0, 1]}}}})", "joystick.axes.Throttle: the axis number is missing"},
      {R"({"joystick": {"axes": {"Throttle": {"axis": 2, "range": [1, 1]}}}})", "joystick.axes.Throttle.range: expected [min, max]"},
      {R"({"joystick": {"axes": {"Throttle": {"axis": 2, "range": [0, 40000]}}}})", "joystick.axes.Throttle.range: expected"},
      {R"({"joystick": {"axes": {"Throttle": {"axis": 2, "range": [-1]}}}})", "joystick.axes.Throttle.range: expected"},
      {R"({"joystick": {"axes": {"Brake": [{"axis": 3}, {"axis": 3, "range": "full"}]}}})",
       "joystick.axes.Brake[1].range: expected"},
      {R"({"joystick": {"axes": {"Steering": {"axis": 0, "deadZone": 1}}}})",
       "joystick.axes.Steering.deadZone: expected a number from 0 to below 1"},
      {R"({"joystick": {"axes": {"Steering": {"axis": 0, "invert": "yes"}}}})",
       "joystick.axes.Steering.invert: expected true or false"},
      {R"({"joystick": {"axes": {"Steering": {"axis": 0, "invrt": true}}}})",
       "joystick.axes.Steering: unknown entry 'invrt'"},
      {R"({"joystick": {"axes": {"Steering": 0}}})", "joystick.axes.Steering: expected an axis"},
      {R"({"joystick": {"axes": {"Fly": {"axis": 0}}}})", "joystick.axes: unknown action 'Fly'"},
      {R"({"joystick": {"buttons": {"Gear": ["4"]}}})", "joystick.buttons.Gear[0]: expected a button number"},
      {R"({"joystick": {"buttons": {"Gear": 4}}})", "joystick.buttons.Gear: expected a list of button numbers"},
      {R"({"joystick": [{"device": "Wheel"}, {"device": ""}]})", "joystick[1].device: expected a part of the joystick's name"},
      {R"({"joystick": {"deadZone": -0.1}})", "joystick.deadZone: expected a number from 0 to below 1"},
      {R"({"joystick": {"pedals": {}}})", "joystick: unknown entry 'pedals'"},
      {R"({"joystick": 3})", "joystick: expected an object"},
      {"[1, 2]", "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The log is shared by the rows, and exactly one warning is expected from each.
    log.clear();
    useBindings(c.json);
    // Must stop the test on failure, because the next line takes the last entry, which needs the
    // log not to be empty.
    ASSERT_EQ(log.count(LogLevel::Warning), 1u);
    const std::string& line = log.entries().back().text;
    EXPECT_NE(line.find("bindings.json"), std::string::npos) << line;
    EXPECT_NE(line.find(c.place), std::string::npos) << line;
    EXPECT_NE(line.find("default bindings"), std::string::npos) << line;
    // Nothing of the bad file is used: I is just I, W still drives.
    press(SDL_SCANCODE_I);
    // A file is taken whole or not at all. In the row with NoSuchKey the first entry, I, is valid,
    // and still it must not reach the throttle.
    EXPECT_FALSE(input.isDown(Key::W));
    press(SDL_SCANCODE_W);
    EXPECT_TRUE(input.isDown(Key::W));
    // Both keys are let go so that the next row does not begin with W already held.
    release(SDL_SCANCODE_W);
    release(SDL_SCANCODE_I);
  }
  // No file at all is no warning.
  log.clear();
  // The fresh directory has no such file, which is the normal state for a player who changed
  // nothing.
  sdl.loadBindings(test::freshDataDir() / "bindings.json");
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

// Something other than a regular file is refused before it is read (a pipe would
// block the start forever): one warning saying what it is, and the defaults.
TEST_F(SdlInputTest, APipeOrDirectoryInPlaceOfTheFileWarnsOnceAndKeepsTheDefaults) {
  struct Case {
    const char* name;
    // Puts the thing to be refused at the given path, where the bindings file is expected.
    std::function<void(const std::filesystem::path&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "is a directory, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    useBindings(R"({"keys": {"Throttle": ["I"]}})");
    const std::filesystem::path file = test::freshDataDir() / "bindings.json";
    // If the pipe cannot be made, the ASSERT inside leaves only the lambda; the checks below then
    // fail because no warning comes.
    c.make(file);
    sdl.loadBindings(file);
    ASSERT_EQ(log.count(LogLevel::Warning), 1u);
    const std::string& line = log.entries().back().text;
    // The warning has to hold the full path, not just the file name, since bindings can come from
    // more than one directory.
    EXPECT_NE(line.find(file.string()), std::string::npos) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    EXPECT_NE(line.find("default bindings"), std::string::npos) << line;
    press(SDL_SCANCODE_I);
    EXPECT_FALSE(input.isDown(Key::W)) << "the bindings read before are replaced by the defaults";
    release(SDL_SCANCODE_I);
  }
}

TEST_F(SdlInputTest, GamepadTriggersSticksAndButtons) {
  // A trigger goes from 0 to 32767 and a stick from -32768 to 32767. Both ends of the stick have
  // to read as exactly 1 in size although the raw limits differ by one.
  sdl.handleEvent(axisEvent(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
  sdl.handleEvent(axisEvent(3, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384));
  sdl.handleEvent(axisEvent(3, SDL_CONTROLLER_AXIS_LEFTX, -32768));
  sdl.handleEvent(axisEvent(3, SDL_CONTROLLER_AXIS_RIGHTX, 32767));
  EXPECT_FLOAT_EQ(input.axis("Throttle"), 1.0f);
  // Half a pull comes out somewhat below 0.5, because the dead zone is taken off. The bounds leave
  // the exact size of the default dead zone open.
  EXPECT_GT(input.axis("Brake"), 0.3f);
  EXPECT_LT(input.axis("Brake"), 0.5f);
  EXPECT_FLOAT_EQ(input.axis("Steering"), -1.0f);
  EXPECT_FLOAT_EQ(input.axis("Gamepad RightX"), 1.0f);  // the tilt stand-in
  // No key is pressed here, so throttle and steering can come only from the gamepad axes.
  const DrivingInput d = keyboardDrivingInput(input);
  EXPECT_FLOAT_EQ(d.throttle, 1.0f);
  EXPECT_FLOAT_EQ(d.steer, -1.0f);
  EXPECT_FLOAT_EQ(tiltInput(input, 0), 1.0f);

  // A stick resting near the centre reads as 0.
  sdl.handleEvent(axisEvent(3, SDL_CONTROLLER_AXIS_LEFTX, 3000));
  // 3000 of 32767 is about 0.09, inside the default dead zone. The result must be exactly 0, or
  // the car would drift to one side.
  EXPECT_EQ(input.axis("Steering"), 0.0f);

  struct ButtonCase {
    SDL_GameControllerButton button;
    Key key;
  };
  // B and Start share Key::Escape. The loop releases each button before the next, so neither can
  // hide a fault in the other.
  const ButtonCase buttons[] = {{SDL_CONTROLLER_BUTTON_A, Key::Space},
                                {SDL_CONTROLLER_BUTTON_Y, Key::C},
                                {SDL_CONTROLLER_BUTTON_B, Key::Escape},
                                {SDL_CONTROLLER_BUTTON_START, Key::Escape},
                                {SDL_CONTROLLER_BUTTON_BACK, Key::G},
                                {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::A}};
  for (const ButtonCase& b : buttons) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(b.button));
    sdl.handleEvent(buttonEvent(3, b.button, true));
    EXPECT_TRUE(input.wentDown(b.key));
    sdl.handleEvent(buttonEvent(3, b.button, false));
    EXPECT_FALSE(input.isDown(b.key));
    // Clears the fresh press, which matters for the second of the two buttons that lead to Escape.
    endFrame();
  }
}

TEST_F(SdlInputTest, TwoGamepadsAddUpAndAnUnpluggedOneLetsGo) {
  // Pad 1 has its trigger fully pulled, pad 2 a quarter. Together they must still read 1, so the
  // sum may not go beyond the full value.
  sdl.handleEvent(axisEvent(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
  sdl.handleEvent(buttonEvent(2, SDL_CONTROLLER_BUTTON_A, true));
  sdl.handleEvent(axisEvent(2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 8000));
  EXPECT_FLOAT_EQ(input.axis("Throttle"), 1.0f);
  EXPECT_TRUE(input.isDown(Key::Space));

  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = 1;
  // Pulling out pad 1 must remove its share alone. What remains is 8000 of 32767, about 0.24,
  // which the dead zone brings below 0.2, and Space stays down because pad 2 holds it.
  sdl.handleEvent(removed);
  EXPECT_LT(input.axis("Throttle"), 0.2f);
  EXPECT_TRUE(input.isDown(Key::Space));
  removed.cdevice.which = 2;
  sdl.handleEvent(removed);
  EXPECT_EQ(input.axis("Throttle"), 0.0f);
  EXPECT_FALSE(input.isDown(Key::Space));
  // The count is of controllers opened through SDL. The two pads here existed only as ids in
  // events, so it was not raised.
  EXPECT_EQ(sdl.controllerCount(), 0u);
}

TEST_F(SdlInputTest, RemappedGamepad) {
  // Buttons and axes change places here: the throttle moves to a shoulder button, the view to a
  // trigger, and the two steering directions are swapped. The dead zone of 0 lets the raw readings
  // through.
  useBindings(R"({"gamepad": {"buttons": {"Throttle": ["rightshoulder"], "CameraView": []},
                             "axes": {"Throttle": [], "CameraView": ["righttrigger"], "SteerLeft": ["+leftx"], "SteerRight": ["-leftx"]},
                             "deadZone": 0}})");
  ASSERT_EQ(log.count(LogLevel::Warning), 0u);
  sdl.handleEvent(buttonEvent(0, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true));
  EXPECT_TRUE(input.isDown(Key::W));
  sdl.handleEvent(buttonEvent(0, SDL_CONTROLLER_BUTTON_Y, true));
  // Y was the default button for the view; the empty list must take it away.
  EXPECT_FALSE(input.isDown(Key::C));
  sdl.handleEvent(axisEvent(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
  // An axis bound to an action that is a key press counts as pressed when pulled far enough; 30000
  // of 32767 is about 0.92.
  EXPECT_TRUE(input.wentDown(Key::C));
  // The trigger no longer feeds the throttle axis. The shoulder button held since the start does
  // not show here either, since a button presses Key::W and leaves the axis alone.
  EXPECT_EQ(input.axis("Throttle"), 0.0f);
  sdl.handleEvent(axisEvent(0, SDL_CONTROLLER_AXIS_LEFTX, 16384));
  // The stick is pushed half way to the right, 16384 of 32767, and with the swapped bindings that
  // steers half way to the left.
  EXPECT_NEAR(input.axis("Steering"), -0.5f, 0.01f);
}

// One joystick axis mapped into an action (one way, 0..1) or into steering (both
// ways, -1..1), as the bindings file writes it, and the reading that comes out.
TEST_F(SdlInputTest, JoystickAxesReadThroughTheirRangeDeadZoneAndInversion) {
  struct Case {
    const char* axis;   // the file's axis entry
    const char* target; // "Throttle" (one way) or "Steering" (both ways)
    std::int16_t raw;
    // One way, travel is counted from the start of the range: a reading of -16384 is a quarter of
    // the way, so inverted it gives 0.75. Both ways, it is counted from the centre.
    float expected;
  };
  // The dead zone is cut off and the rest stretched: -18022 is 0.55 of the way left, and (0.55 -
  // 0.1) / 0.9 = 0.5; on a pedal, 16384 is 0.75 of the travel, and (0.75 - 0.2) / 0.8 = 0.6875.
  // Ranges appear both as fractions and as raw readings: 8192 is 0.25 of the way, half of the
  // range end 0.5.
  const Case cases[] = {
      // A wheel over the whole travel.
      {R"({"axis": 0})", "Steering", -32768, -1.0f},
      {R"({"axis": 0})", "Steering", 32767, 1.0f},
      {R"({"axis": 0})", "Steering", 0, 0.0f},
      {R"({"axis": 0})", "Steering", 16384, 0.5f},
      {R"({"axis": 0, "invert": true})", "Steering", 16384, -0.5f},
      // A dead zone around the centre, the rest of the travel stretched over it.
      {R"({"axis": 0, "deadZone": 0.1})", "Steering", 3000, 0.0f},
      {R"({"axis": 0, "deadZone": 0.1})", "Steering", -18022, -0.5f},
      {R"({"axis": 0, "deadZone": 0.1})", "Steering", 32767, 1.0f},
      // Full lock at half the wheel's travel: beyond it stays full lock.
      {R"({"axis": 0, "range": [-0.5, 0.5]})", "Steering", 8192, 0.5f},
      {R"({"axis": 0, "range": [-0.5, 0.5]})", "Steering", -30000, -1.0f},
      {R"({"axis": 0, "range": [-16384, 16384]})", "Steering", 8192, 0.5f},
      // A pedal at rest at one end of the axis and floored at the other.
      {R"({"axis": 0})", "Throttle", -32768, 0.0f},
      {R"({"axis": 0})", "Throttle", 0, 0.5f},
      {R"({"axis": 0})", "Throttle", 32767, 1.0f},
      {R"({"axis": 0, "range": [1, -1]})", "Throttle", 32767, 0.0f},
      {R"({"axis": 0, "range": [1, -1]})", "Throttle", -32768, 1.0f},
      {R"({"axis": 0, "invert": true})", "Throttle", 32767, 0.0f},
      {R"({"axis": 0, "invert": true})", "Throttle", -16384, 0.75f},
      {R"({"axis": 0, "range": [32767, -32768]})", "Throttle", -32768, 1.0f},
      // A pedal on half an axis, in raw readings, and one that rests a little in.
      {R"({"axis": 0, "range": [0, 32767]})", "Throttle", -20000, 0.0f},
      {R"({"axis": 0, "range": [0, 32767]})", "Throttle", 16384, 0.5f},
      {R"({"axis": 0, "deadZone": 0.05})", "Throttle", -31000, 0.0f},
      {R"({"axis": 0, "deadZone": 0.2})", "Throttle", 16384, 0.6875f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.axis + " at " + std::to_string(c.raw));
    log.clear();
    // The row's entry is put under its target, giving for example {"joystick": {"axes":
    // {"Steering": {"axis": 0}}}}.
    useBindings(std::string(R"({"joystick": {"axes": {")") + c.target + "\": " + c.axis + "}}}");
    // The text after << is evaluated only if the check fails, and then there is an entry to take,
    // so asking for the last one does no harm on an empty log.
    ASSERT_EQ(log.count(LogLevel::Warning), 0u) << log.entries().back().text;
    sdl.handleEvent(joyAxisEvent(7, 0, c.raw));
    // The tolerance covers the uneven raw limits: 16384 is exactly half of 32768 but slightly more
    // than half of 32767.
    EXPECT_NEAR(input.axis(c.target), c.expected, 2e-4f);
  }
  // The mapping's own dead zone stands for each axis that sets none.
  useBindings(R"({"joystick": {"deadZone": 0.1, "axes": {"Steering": {"axis": 0}, "Brake": {"axis": 1, "deadZone": 0}}}})");
  ASSERT_EQ(log.count(LogLevel::Warning), 0u) << log.entries().back().text;
  // 3000 is about 0.09 from the centre and falls inside the shared 0.1.
  sdl.handleEvent(joyAxisEvent(7, 0, 3000));
  // The brake's own 0 must win over the shared 0.1. The pedal is 1768 of 65535 in, about 0.027,
  // which the shared dead zone would have swallowed.
  sdl.handleEvent(joyAxisEvent(7, 1, -31000));
  EXPECT_EQ(input.axis("Steering"), 0.0f);
  EXPECT_GT(input.axis("Brake"), 0.02f);
}

// A wheel with pedals as docs/input.md maps it: the wheel, the pedals on axes of
// their own, two buttons; game controllers' own joystick events are left to their
// controller mapping.
TEST_F(SdlInputTest, AJoystickDrivesThroughItsMapping) {
  // The pedals have their range turned round, so 32767 is at rest and -32768 is fully down. A
  // pedal without a first event must not be taken as standing at 0, which in this range would be
  // almost half pressed.
  useBindings(R"({"joystick": {
      "axes": {"Steering": {"axis": 0, "range": [-0.25, 0.25]},
               "Throttle": {"axis": 2, "range": [1, -1], "deadZone": 0.05},
               "Brake": {"axis": 3, "range": [1, -1], "deadZone": 0.05},
               "CameraView": {"axis": 4}},
      "buttons": {"Gear": [4], "Handbrake": [5, 6]}}})");
  ASSERT_EQ(log.count(LogLevel::Warning), 0u) << log.entries().back().text;
  // Pedals not yet heard of read nothing (a pedal at rest sends no motion).
  EXPECT_EQ(input.axis("Throttle"), 0.0f);
  sdl.handleEvent(joyAxisEvent(7, 3, 32767));
  EXPECT_EQ(input.axis("Brake"), 0.0f);
  sdl.handleEvent(joyAxisEvent(7, 2, -32768));
  // -4096 is an eighth of the way left, and a quarter is already full lock, so the result is half.
  sdl.handleEvent(joyAxisEvent(7, 0, -4096));
  EXPECT_FLOAT_EQ(input.axis("Throttle"), 1.0f);
  EXPECT_NEAR(input.axis("Steering"), -0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(keyboardDrivingInput(input).throttle, 1.0f);
  // A lever on an action without an axis presses it past half way.
  sdl.handleEvent(joyAxisEvent(7, 4, 20000));
  // 20000 is about 0.8 of the travel from the lower end. CameraView has no analog reading, so the
  // lever works as a key.
  EXPECT_TRUE(input.wentDown(Key::C));
  sdl.handleEvent(joyButtonEvent(7, 4, true));
  EXPECT_TRUE(input.wentDown(Key::G));
  // Button 6 is the second in the Handbrake list; later entries have to work like the first.
  sdl.handleEvent(joyButtonEvent(7, 6, true));
  EXPECT_TRUE(input.isDown(Key::Space));
  sdl.handleEvent(joyButtonEvent(7, 6, false));
  EXPECT_FALSE(input.isDown(Key::Space));

  // A game controller's joystick is not a joystick without a mapping naming it.
  sdl.handleEvent(buttonEvent(9, SDL_CONTROLLER_BUTTON_X, true));
  // The controller event just before made 9 known as a game controller. Button 5 is mapped to the
  // handbrake, so without the rule a single press on such a pad could count twice, once through
  // each kind of event.
  sdl.handleEvent(joyButtonEvent(9, 5, true));
  EXPECT_FALSE(input.isDown(Key::Space));

  // Losing the focus lets go of the joystick too.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  sdl.handleEvent(focus);
  // Throttle and steering were last reported as deflected, and no event brought them back. They
  // read 0 because the stored readings are dropped, just as Gear's button is without a release.
  EXPECT_EQ(input.axis("Throttle"), 0.0f);
  EXPECT_EQ(input.axis("Steering"), 0.0f);
  EXPECT_FALSE(input.isDown(Key::G));
}

TEST(JoystickMapping, ADeviceNameChoosesTheJoysticksItApplies) {
  struct Case {
    const char* device;
    const char* name;
    // Tells whether SDL knows the device as a game controller. Such a device is left out by a
    // mapping without a name and is taken in once the mapping names it.
    bool gameController, applies;
  };
  const Case cases[] = {
      {"", "Some Wheel", false, true},   {"", "Some Pad", true, false},
      {"wheel", "Some WHEEL 2", false, true}, {"wheel", "Some Wheel", true, true},
      {"Pedals", "Some Wheel", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " / " + c.name);
    InputBindings::JoystickMapping m;
    m.device = c.device;
    // The name is matched as a part and without regard to case: "wheel" is found in "Some WHEEL
    // 2", while "Pedals" is not in "Some Wheel".
    EXPECT_EQ(m.appliesTo(c.name, c.gameController), c.applies);
  }
}

TEST_F(SdlInputTest, TheMouseIsATouchAndThePointer) {
  // A press of the left button begins a touch at the cursor, so code that reads touches works with
  // the mouse as well.
  sdl.handleEvent(mouseButton(100, 200, true));
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(input.touches()[0].position, Vec2(100, 200));
  EXPECT_TRUE(input.pointerDown());
  endFrame();

  sdl.handleEvent(mouseMotion(110, 195, 10, -5));
  // Two motions in one frame must add up: 10 + 10 and -5 - 5 give the step (20, -10), while the
  // pointer takes the last place. Keeping only the last step would lose movement at low frame
  // rates.
  sdl.handleEvent(mouseMotion(120, 190, 10, -5));
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(input.touches()[0].deltaPosition, Vec2(20, -10));
  EXPECT_EQ(input.pointer(), Vec2(120, 190));
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 20.0f);
  endFrame();
  // Movement belongs to one frame. If it were kept, a resting mouse would go on turning the view.
  EXPECT_EQ(input.axis("Mouse X"), 0.0f);

  sdl.handleEvent(mouseButton(120, 190, false));
  // The ended touch stays in the list until the frame is over, so that code asking once per frame
  // can see the end.
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  EXPECT_FALSE(input.pointerDown());
  endFrame();
  EXPECT_TRUE(input.touches().empty());

  // Motion without the button moves only the pointer.
  sdl.handleEvent(mouseMotion(300, 300, 5, 5));
  EXPECT_TRUE(input.touches().empty());
  EXPECT_EQ(input.pointer(), Vec2(300, 300));

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The sign is passed on as SDL gives it; one notch counts as 1.
  wheel.wheel.y = -2;
  sdl.handleEvent(wheel);
  EXPECT_FLOAT_EQ(input.axis("Mouse ScrollWheel"), -2.0f);
}

TEST_F(SdlInputTest, AClickWithinOneFrameIsSeenDownThenUp) {
  sdl.handleEvent(mouseButton(40, 50, true));
  // The release arrives before anything could have read the press. It has to be held back for a
  // frame, or a quick click would pass unseen by code that looks once per frame.
  sdl.handleEvent(mouseButton(40, 50, false));
  // This frame: down.
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
  EXPECT_TRUE(input.pointerDown());
  endFrame();
  // The next: up.
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
  EXPECT_FALSE(input.pointerDown());
  endFrame();
  EXPECT_TRUE(input.touches().empty());
}

TEST_F(SdlInputTest, FingersAreTouchesInWindowPixels) {
  // SDL gives finger places as fractions of the window, so its size has to be known first: 0.25 *
  // 1000 and 0.5 * 500 both make 250.
  sdl.setScreenSize(1000, 500);
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 77;
  f.tfinger.x = 0.25f;
  f.tfinger.y = 0.5f;
  sdl.handleEvent(f);
  // The mouse event SDL makes from the finger is not a second touch.
  SDL_Event synthetic = mouseButton(250, 250, true);
  // SDL marks mouse events it derives from a finger with this id. The event is aimed at the same
  // place as the finger, and counting it would give two touches for one contact.
  synthetic.button.which = SDL_TOUCH_MOUSEID;
  sdl.handleEvent(synthetic);
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].position, Vec2(250, 250));
  EXPECT_NE(input.touches()[0].id, 0);
  endFrame();
  f.type = SDL_FINGERMOTION;
  f.tfinger.x = 0.3f;
  // The step is a fraction as well: 0.05 of a width of 1000 is 50 pixels.
  f.tfinger.dx = 0.05f;
  sdl.handleEvent(f);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
  EXPECT_NEAR(input.touches()[0].deltaPosition.x, 50.0f, 1e-3f);
  // The same event is used again with a new type. The finger began in an earlier frame, so its end
  // need not wait: Ended takes the place of Moved within this frame.
  f.type = SDL_FINGERUP;
  sdl.handleEvent(f);
  EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
}

// A controller plugged in while playing, through SDL itself: a virtual one is
// attached, moved and pulled out again.
TEST_F(SdlInputTest, AControllerPluggedInWhilePlayingDrivesAndIsLetGoWhenPulledOut) {
  // SDL holds back controller input while the application has windows and none of
  // them has the focus, which is how the drawing tests' hidden window stays. The
  // player's window has the focus; here it stands in for that, for this test only.
  struct FocusStandIn {
    // Set before openControllers below. The override priority puts it above a value from the
    // environment, and the destructor resets it even when an ASSERT leaves the test early.
    FocusStandIn() { SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE); }
    ~FocusStandIn() { SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS); }
  } focus;
  ASSERT_TRUE(sdl.openControllers());
  // Takes events from SDL's real queue and hands them on, as the window's loop would; the other
  // tests call handleEvent directly.
  auto pump = [&] {
    SDL_Event e;
    while (SDL_PollEvent(&e)) sdl.handleEvent(e);
  };
  pump();
  // Taken after the first pump, when devices already attached to the machine have been reported,
  // so the checks compare against this number and not against 0.
  const std::size_t before = sdl.controllerCount();
  // The virtual device has as many axes and buttons as SDL's controller layout. That is why
  // controller axis and button names can serve below as plain joystick numbers. The result is a
  // device index, or negative on failure.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(index));
  pump();
  EXPECT_EQ(sdl.controllerCount(), before + 1);
  EXPECT_TRUE(log.contains(LogLevel::Info, "game controller connected"));

  // The test needs a handle of its own to move the virtual axes. It is separate from the one the
  // input under test opened, and must be closed by the test.
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
  // Makes SDL read the values just set and queue the events; the pump after it would otherwise
  // depend on SDL updating by itself.
  SDL_JoystickUpdate();
  pump();
  EXPECT_FLOAT_EQ(input.axis("Throttle"), 1.0f);
  EXPECT_TRUE(input.isDown(Key::Space));

  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  // Brings the removal to the input. The trigger and the button were never let go, so both must be
  // cleared by the removal itself.
  pump();
  EXPECT_EQ(sdl.controllerCount(), before);
  EXPECT_EQ(input.axis("Throttle"), 0.0f);
  EXPECT_FALSE(input.isDown(Key::Space));
}

// A joystick that is no game controller, through SDL itself: a virtual wheel is
// opened for the mapping that names it, drives, and lets go when pulled out; a
// joystick no mapping names is not opened at all.
TEST_F(SdlInputTest, AMappedJoystickIsOpenedAndDrives) {
  struct FocusStandIn {
    FocusStandIn() { SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE); }
    ~FocusStandIn() { SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS); }
  } focus;
  // The mapping is loaded before devices are opened, because it decides which joysticks are opened
  // at all. "test wheel" matches "Some Test Wheel" as a part of the name, without regard to case.
  useBindings(R"({"joystick": {"device": "test wheel", "axes": {"Steering": {"axis": 0}, "Throttle": {"axis": 1}},
                               "buttons": {"Handbrake": [2]}}})");
  ASSERT_EQ(log.count(LogLevel::Warning), 0u) << log.entries().back().text;
  ASSERT_TRUE(sdl.openControllers());
  auto pump = [&] {
    SDL_Event e;
    while (SDL_PollEvent(&e)) sdl.handleEvent(e);
  };
  pump();
  // Counted relative to the machine's own devices, as some of them might fit the mapping too.
  const std::size_t before = sdl.openJoystickCount();
  // Describes a device of wheel type with more axes and buttons than the mapping uses. SDL needs
  // the version field to accept the description, and returns a negative number on failure.
  auto attach = [](const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_WHEEL;
    desc.naxes = 3;
    desc.nbuttons = 4;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
  };
  const int other = attach("Some Flight Stick");
  const int wheel = attach("Some Test Wheel");
  ASSERT_GE(other, 0) << SDL_GetError();
  ASSERT_GE(wheel, 0) << SDL_GetError();
  // Guards the point of the test: if SDL took the wheel for a game controller, its input would
  // come by the other path.
  ASSERT_FALSE(SDL_IsGameController(wheel));
  pump();
  EXPECT_EQ(sdl.openJoystickCount(), before + 1) << "only the wheel is opened";
  EXPECT_TRUE(log.contains(LogLevel::Info, "joystick connected: Some Test Wheel"));

  SDL_Joystick* stick = SDL_JoystickOpen(wheel);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  // -16384 of 32768 is half way left. The throttle axis is read one way, so its upper end at 32767
  // is full throttle.
  SDL_JoystickSetVirtualAxis(stick, 0, -16384);
  SDL_JoystickSetVirtualAxis(stick, 1, 32767);
  SDL_JoystickSetVirtualButton(stick, 2, 1);
  SDL_JoystickUpdate();
  pump();
  EXPECT_NEAR(input.axis("Steering"), -0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(input.axis("Throttle"), 1.0f);
  EXPECT_TRUE(input.isDown(Key::Space));

  SDL_JoystickClose(stick);
  // The wheel was attached last and goes first. SDL's device indexes shift when an earlier device
  // is removed, so detaching the other one first could make this index point elsewhere.
  SDL_JoystickDetachVirtual(wheel);
  SDL_JoystickDetachVirtual(other);
  pump();
  EXPECT_EQ(sdl.openJoystickCount(), before);
  EXPECT_EQ(input.axis("Steering"), 0.0f);
  EXPECT_EQ(input.axis("Throttle"), 0.0f);
  EXPECT_FALSE(input.isDown(Key::Space));
}

}  // namespace
}  // namespace qm
