#pragma once
// The desktop's keyboard, mouse, touch screen and game controllers, turned into the
// engine's Input.
//
// Driving goes through actions (throttle, brake, steer left ...). Each action has
// the engine key the game reads for it ("Throttle" presses W, "Back" presses
// Escape ...) and, for the analogue ones, the named axis a game controller writes
// ("Throttle", "Brake", "Steering", "Handbrake", "Nitro", and "Gamepad RightX",
// the stand-in for tilt). Which physical keys and controller buttons and sticks
// produce an action is the bindings: defaults below, replaced per action by
// data/bindings.json (docs/input.md). Keys that no binding names pass straight
// through under their own name, except the default driving keys, which act only
// through their bindings, so a rebound key stops doing its old job. Any other
// joystick (a steering wheel and its pedals, a flight stick) drives only through
// the joystick mappings of the bindings file: its axes, each with a range, a dead
// zone and inversion, and its numbered buttons.
//
// The mouse's left button is touch 0 and the pointer; fingers of a touch screen
// are touches 1, 2 ...; the wheel writes "Mouse ScrollWheel" and motion "Mouse X"
// and "Mouse Y" (screen pixels, y down). A touch or click that begins and ends
// within one frame is ended one frame later, so the frame sees it down first.
//
// Feed it every SDL event (handleEvent) and call afterFrame once the engine's
// frame is done.

#include "platform/core/input.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace qm {

class Log;

enum class InputAction {
  Throttle, Brake, SteerLeft, SteerRight, Handbrake, Nitro, Gear, CameraView, Back, TiltLeft, TiltRight,
  Count
};

// "Throttle", "Brake", "SteerLeft" ... as written in the bindings file.
std::string_view actionName(InputAction action);
std::optional<InputAction> actionFromName(std::string_view name);

// Which physical inputs produce each action. Keys are SDL scancodes; controller
// buttons and axes are SDL game controller button and axis numbers.
struct InputBindings {
  static constexpr std::size_t kActions = static_cast<std::size_t>(InputAction::Count);
  std::array<std::vector<int>, kActions> keys;
  std::array<std::vector<int>, kActions> buttons;
  // A controller axis drives an action in one direction: triggers and stick
  // halves. `positive` false reads the axis' negative half (stick left, up).
  struct AxisBinding {
    int axis = -1;
    bool positive = true;
  };
  std::array<std::vector<AxisBinding>, kActions> axes;
  float deadZone = 0.15f;  // share of a stick's travel that reads as 0

  // A joystick axis read into an action (0..1: a pedal, a lever) or into steering
  // or tilt both ways (-1..1: a wheel). `min` and `max` are the readings (-1..1)
  // at the two ends of the travel used: the pedal at rest and floored, the wheel
  // at full left and full right; readings beyond them count as the end.
  struct JoystickAxis {
    int axis = 0;
    float min = -1, max = 1;
    float deadZone = 0;  // share of the travel at the rest (one way) or either side of the centre read as 0
    bool invert = false;
    // SDL's raw reading (-32768..32767) as 0..1, or as -1..1 when `bothWays`.
    float read(std::int16_t raw, bool bothWays) const;
  };
  // The mapping of the joysticks whose name holds `device` (any case); without a
  // device, of every joystick that is not a game controller.
  struct JoystickMapping {
    std::string device;
    std::array<std::vector<JoystickAxis>, kActions> axes;
    std::vector<JoystickAxis> steering, tilt;  // both ways: left / right
    std::array<std::vector<int>, kActions> buttons;
    bool appliesTo(std::string_view name, bool gameController) const;
  };
  std::vector<JoystickMapping> joysticks;  // none by default

  static InputBindings defaults();

  // Reads a bindings document; each action it names replaces that action's
  // defaults. A document that is not valid or names an unknown action, key,
  // button or axis is refused as a whole: `error` gets the place and the defaults
  // are returned.
  static InputBindings fromJson(std::string_view text, std::string* error);
};

// The engine key of a physical key going down (not a repeat), as no binding sees
// it: the arrows are the arrows. None for other events and unnamed keys. For the
// keys of a tool's own commands (the replay viewer's).
std::optional<Key> physicalKeyDown(const SDL_Event& event);

class SdlInput {
 public:
  SdlInput(Input& input, Log& log);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Reads `file` when it exists; a bad file gives one warning naming the file and
  // the place, and the defaults.
  void loadBindings(const std::filesystem::path& file);
  void setBindings(InputBindings bindings);
  const InputBindings& bindings() const { return bindings_; }

  // Opens SDL's game controller subsystem; controllers already plugged in and
  // those plugged in later arrive as device-added events.
  bool openControllers();

  // The window's size in pixels, to place touch-screen fingers (SDL gives them as
  // fractions of the window). Resize events keep it up to date.
  void setScreenSize(int width, int height);

  void handleEvent(const SDL_Event& event);
  // After the engine's frame: ends the touches and clicks held back from it.
  void afterFrame();
  // Rumbles every open controller that can (strength 0..1, for `seconds`).
  void rumble(float strength, float seconds);

  std::size_t controllerCount() const { return controllers_.size(); }
  // Joysticks opened for a mapping of the bindings.
  std::size_t openJoystickCount() const;

 private:
  struct Controller {
    void* handle = nullptr;  // SDL_GameController*, null for one only heard of
    std::array<float, 8> axes{};
    std::set<int> buttons;
  };
  // Any joystick, game controllers' own included (their joystick events are read
  // only by a mapping naming them).
  struct Joystick {
    void* handle = nullptr;  // SDL_Joystick*, opened only when a mapping reads it
    std::string name;
    bool gameController = false;
    std::map<int, std::int16_t> axes;  // raw readings heard so far; an axis not heard reads nothing
    std::set<int> buttons;
  };

  void keyEvent(int scancode, bool down);
  void controllerAdded(int deviceIndex);
  void controllerRemoved(std::int32_t instance);
  void joystickAdded(int deviceIndex);
  void joystickRemoved(std::int32_t instance);
  Joystick& joystick(std::int32_t instance);
  void refreshControllerOutput();
  void setSourceDown(Key key, std::uint32_t source, bool down);
  void releaseAll();
  void pointerDown(Vec2 position);
  void pointerMoved(Vec2 position, Vec2 delta);
  void pointerUp(Vec2 position);
  void touchBegan(int id, Vec2 position);
  void touchMoved(int id, Vec2 position, Vec2 delta);
  void touchEnded(int id, Vec2 position);
  void publishTouches();
  int fingerTouchId(std::int64_t finger, bool create);

  Input& input_;
  Log& log_;
  InputBindings bindings_;
  std::set<int> reservedScancodes_;  // default driving keys: only through bindings
  // Sources holding each engine key down: keyboard scancodes and (1 << 24) +
  // controller buttons, so W and Up both held keep Throttle down until both go up.
  std::map<Key, std::set<std::uint32_t>> held_;
  std::map<std::int32_t, Controller> controllers_;
  std::map<std::int32_t, Joystick> joysticks_;
  bool controllersOpen_ = false;

  std::vector<Touch> touches_;
  std::vector<int> endNextFrame_;    // touches that began this frame and already ended
  std::vector<int> begunThisFrame_;
  std::map<std::int64_t, int> fingers_;
  int nextFingerId_ = 1;
  bool mouseDown_ = false;
  bool pointerUpNextFrame_ = false;
  Vec2 pointer_{0, 0};
  Vec2 screenSize_{1280, 720};
  float mouseX_ = 0, mouseY_ = 0, scroll_ = 0;
};

}  // namespace qm
