/*
 * Turns SDL events into the state the game reads from Input: engine keys, named axes, the pointer
 * and touches. Bindings start from defaults() and are changed by a JSON file that is accepted
 * whole or dropped whole. Keyboard events press keys directly, while controller and joystick
 * events update stored device state from which refreshControllerOutput works out every action
 * again. Keys go through setSourceDown, which counts who holds them, so several inputs can share
 * one key. afterFrame must run once the engine has ended its frame, since it takes the touches
 * back from Input and delivers releases held over from that frame.
 */
#include "platform/window/sdl_input.h"

#include "platform/core/log.h"
#include "platform/save/save_file.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qm {

namespace {

constexpr std::size_t kActions = InputBindings::kActions;

// One action's route into the game: a digital input presses key, an analogue one writes to axis
// scaled by axisSign. Two actions with opposite signs share one axis, as SteerLeft and SteerRight
// do.
struct ActionInfo {
  InputAction action;
  std::string_view name;
  Key key;                 // what the game reads for it
  std::string_view axis;   // the named axis analogue input writes; empty: none
  float axisSign;          // the action's share of that axis
};

// Rows must stand in the order of the InputAction values, because actionName, keyEvent and
// refreshControllerOutput pick a row by the action's index and not by its action field. An axis
// named here must also be in kOutputAxes, or it is never written.
constexpr std::array<ActionInfo, kActions> kActionInfo = {{
    {InputAction::Throttle, "Throttle", Key::W, "Throttle", 1},
    {InputAction::Brake, "Brake", Key::S, "Brake", 1},
    {InputAction::SteerLeft, "SteerLeft", Key::A, "Steering", -1},
    {InputAction::SteerRight, "SteerRight", Key::D, "Steering", 1},
    {InputAction::Handbrake, "Handbrake", Key::Space, "Handbrake", 1},
    {InputAction::Nitro, "Nitro", Key::LeftShift, "Nitro", 1},
    {InputAction::Gear, "Gear", Key::G, "", 0},
    {InputAction::CameraView, "CameraView", Key::C, "", 0},
    {InputAction::Back, "Back", Key::Escape, "", 0},
    {InputAction::TiltLeft, "TiltLeft", Key::Q, "Gamepad RightX", -1},
    {InputAction::TiltRight, "TiltRight", Key::E, "Gamepad RightX", 1},
}};

// The axes analogue input writes, each the sum of its actions' shares.
constexpr std::array<std::string_view, 6> kOutputAxes = {"Throttle", "Brake", "Steering", "Handbrake", "Nitro",
                                                         "Gamepad RightX"};

// Source ids of held engine keys: keyboard scancodes as they are, controller
// buttons and axes above them.
constexpr std::uint32_t kButtonSource = 1u << 24;
// The action's index is added to these bases, so a button and an axis of the same action are two
// separate holders of its key. Scancodes stay below SDL_NUM_SCANCODES, far under 1 << 24, and
// cannot collide with either.
constexpr std::uint32_t kAxisSource = 2u << 24;
// An analogue input past this presses a digital action (camera view on a trigger).
constexpr float kAxisPress = 0.5f;

std::size_t index(InputAction a) { return static_cast<std::size_t>(a); }

// Engine keys and the physical keys of the same name.
struct KeyScancode {
  Key key;
  SDL_Scancode scancode;
};
constexpr KeyScancode kKeyScancodes[] = {
    {Key::Escape, SDL_SCANCODE_ESCAPE},     {Key::Space, SDL_SCANCODE_SPACE},
    {Key::Return, SDL_SCANCODE_RETURN},     {Key::Tab, SDL_SCANCODE_TAB},
    {Key::Backspace, SDL_SCANCODE_BACKSPACE}, {Key::Up, SDL_SCANCODE_UP},
    {Key::Down, SDL_SCANCODE_DOWN},         {Key::Left, SDL_SCANCODE_LEFT},
    {Key::Right, SDL_SCANCODE_RIGHT},       {Key::LeftShift, SDL_SCANCODE_LSHIFT},
    {Key::RightShift, SDL_SCANCODE_RSHIFT}, {Key::LeftControl, SDL_SCANCODE_LCTRL},
    {Key::Num0, SDL_SCANCODE_0},
};

// Letters, 1 to 9 and F1 to F12 are mapped by offset, which relies on the Key values running in
// the same unbroken order as SDL's scancodes: SDL_SCANCODE_C is two past A and gives the Key two
// past Key::A. SDL places 0 after 9, so Num0 comes from the table with the other single keys.
std::optional<Key> engineKeyOf(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + scancode - SDL_SCANCODE_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + scancode - SDL_SCANCODE_F1);
  for (const KeyScancode& k : kKeyScancodes) {
    if (k.scancode == scancode) return k.key;
  }
  return std::nullopt;
}

// Inverts engineKeyOf by trying each scancode, so the two directions cannot disagree. The lowest
// matching scancode wins, and a key without a physical counterpart gives nullopt.
std::optional<int> scancodeOfEngineKey(Key key) {
  for (int sc = SDL_SCANCODE_UNKNOWN + 1; sc < SDL_NUM_SCANCODES; ++sc) {
    if (engineKeyOf(sc) == key) return sc;
  }
  return std::nullopt;
}

// A key name of the bindings file: SDL's names ("W", "Left Shift", "AC Back",
// "Keypad 8") or the engine's ("LeftShift", "Num1"; "Back" is the device back key).
std::optional<int> scancodeFromName(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name == "Back") return SDL_SCANCODE_AC_BACK;
  const SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
  // SDL's name wins where both sides know one; the engine's names are tried only after SDL fails.
  if (sc != SDL_SCANCODE_UNKNOWN) return sc;
  if (const std::optional<Key> k = keyFromName(name)) return scancodeOfEngineKey(*k);
  return std::nullopt;
}

std::optional<int> buttonFromName(const std::string& name) {
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
  if (b == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
  return b;
}

// "righttrigger", "+leftx" (the positive half), "-leftx" (the negative half).
std::optional<InputBindings::AxisBinding> axisFromName(const std::string& name) {
  InputBindings::AxisBinding b;
  std::string base = name;
  // The sign is cut off before SDL sees the name: "-leftx" becomes "leftx" with positive false.
  // Without a sign, positive keeps the default of AxisBinding.
  if (!base.empty() && (base[0] == '+' || base[0] == '-')) {
    b.positive = base[0] == '+';
    base.erase(0, 1);
  }
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(base.c_str());
  if (a == SDL_CONTROLLER_AXIS_INVALID) return std::nullopt;
  b.axis = a;
  return b;
}

std::string lineAndColumn(std::string_view text, std::size_t byte) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Thrown inside fromJson with the place and what is wrong.
struct BindingError {
  std::string text;
};

// Parse turns a name into an optional value, and the first nullopt throws with the exact place,
// such as keys.Throttle[1]. An empty list is valid and yields an empty vector, which leaves the
// action with no binding of this kind.
template <class T, class Parse>
std::vector<T> parseList(const nlohmann::json& list, const std::string& place, const char* what, Parse parse) {
  if (!list.is_array()) throw BindingError{place + ": expected a list of " + what + " names"};
  std::vector<T> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = place + "[" + std::to_string(i) + "]";
    if (!list[i].is_string()) throw BindingError{at + ": expected a " + std::string(what) + " name"};
    const std::string name = list[i].get<std::string>();
    const auto v = parse(name);
    if (!v) throw BindingError{at + ": unknown " + std::string(what) + " '" + name + "'"};
    out.push_back(*v);
  }
  return out;
}

template <class T, class Parse>
void parseSection(const nlohmann::json& section, const std::string& place, const char* what, Parse parse,
                  std::array<std::vector<T>, kActions>& into) {
  if (!section.is_object()) throw BindingError{place + ": expected an object of action names"};
  for (const auto& [name, list] : section.items()) {
    const std::optional<InputAction> a = actionFromName(name);
    if (!a) throw BindingError{place + ": unknown action '" + name + "'"};
    // The list replaces the action's defaults instead of adding to them; actions the section does
    // not name keep theirs.
    into[index(*a)] = parseList<T>(list, place + "." + name, what, parse);
  }
}

// ---- joystick mappings ----

// The largest axis and button numbers SDL's joystick events carry.
constexpr int kMaxJoystickPart = 255;

// A 16-bit reading has one more step below zero than above, so each side is divided by its own
// limit: -32768 gives -1, 32767 gives 1 and 0 stays 0.
float normalisedReading(double raw) { return static_cast<float>(raw / (raw < 0 ? 32768.0 : 32767.0)); }

int partNumber(const nlohmann::json& v, const std::string& place, const char* what) {
  // The type is tested before get, because get on a string would throw the library's type error,
  // and fromJson catches only its parse errors and BindingError. The same order holds for the
  // other checks in these parsers.
  if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > kMaxJoystickPart)
    throw BindingError{place + ": expected " + what + " number from 0 to " + std::to_string(kMaxJoystickPart)};
  return static_cast<int>(v.get<std::int64_t>());
}

float shareBelowOne(const nlohmann::json& v, const std::string& place) {
  // 1 is excluded because the dead zone is taken out by dividing by 1 minus its size.
  if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() < 1))
    throw BindingError{place + ": expected a number from 0 to below 1"};
  return v.get<float>();
}

// {"axis": 2, "range": [-1, 1], "deadZone": 0.05, "invert": true}; the range in
// shares of the travel (-1..1), or in SDL's raw readings when a number is beyond 1.
InputBindings::JoystickAxis parseJoystickAxis(const nlohmann::json& v, const std::string& place, float deadZone) {
  // deadZone is the mapping's default, used unless the axis carries its own entry.
  if (!v.is_object()) throw BindingError{place + ": expected an axis such as {\"axis\": 0}"};
  InputBindings::JoystickAxis a;
  a.deadZone = deadZone;
  // Looked up ahead of the loop, since the loop sees only the entries that are present and would
  // not notice a missing one.
  if (!v.contains("axis")) throw BindingError{place + ": the axis number is missing (\"axis\": 0)"};
  for (const auto& [key, value] : v.items()) {
    const std::string at = place + "." + key;
    if (key == "axis") {
      a.axis = partNumber(value, at, "an axis");
    } else if (key == "range") {
      const char* expected = ": expected [min, max], two different numbers from -1 to 1 (or raw readings "
                             "from -32768 to 32767)";
      if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        throw BindingError{at + expected};
      double lo = value[0].get<double>(), hi = value[1].get<double>();
      // One number beyond 1 makes both count as raw readings: [0, 32767] becomes 0 to 1, while [0,
      // 1] is already in shares. The limits checked next follow the same choice.
      const bool raw = std::abs(lo) > 1 || std::abs(hi) > 1;
      const double limitLo = raw ? -32768 : -1, limitHi = raw ? 32767 : 1;
      if (!(lo >= limitLo && lo <= limitHi && hi >= limitLo && hi <= limitHi)) throw BindingError{at + expected};
      if (raw) {
        lo = normalisedReading(lo);
        hi = normalisedReading(hi);
      }
      // Compared as floats because read divides by max - min in floats, and two different doubles
      // can round to the same float. A range written high to low is accepted and turns the axis
      // round: with [1, -1] a reading of 1 gives 0 and -1 gives full.
      if (static_cast<float>(lo) == static_cast<float>(hi)) throw BindingError{at + expected};
      a.min = static_cast<float>(lo);
      a.max = static_cast<float>(hi);
    } else if (key == "deadZone") {
      a.deadZone = shareBelowOne(value, at);
    } else if (key == "invert") {
      if (!value.is_boolean()) throw BindingError{at + ": expected true or false"};
      a.invert = value.get<bool>();
    } else {
      // A misspelt entry is an error, so it is reported instead of being silently ignored.
      throw BindingError{place + ": unknown entry '" + key + "' (axis, range, deadZone, invert)"};
    }
  }
  return a;
}

// One axis or a list of them.
std::vector<InputBindings::JoystickAxis> parseJoystickAxes(const nlohmann::json& v, const std::string& place,
                                                           float deadZone) {
  std::vector<InputBindings::JoystickAxis> out;
  // A lone axis keeps the plain place in its error messages; axes in a list add their index to it.
  if (!v.is_array()) {
    out.push_back(parseJoystickAxis(v, place, deadZone));
    return out;
  }
  for (std::size_t i = 0; i < v.size(); ++i)
    out.push_back(parseJoystickAxis(v[i], place + "[" + std::to_string(i) + "]", deadZone));
  return out;
}

InputBindings::JoystickMapping parseJoystick(const nlohmann::json& v, const std::string& place) {
  if (!v.is_object()) throw BindingError{place + ": expected an object (device, axes, buttons, deadZone)"};
  InputBindings::JoystickMapping m;
  // The section's dead zone is every axis' default, wherever it is written.
  float deadZone = 0;
  // The contains test is needed: v is const, and operator[] on a const object requires the key to
  // exist.
  if (v.contains("deadZone")) deadZone = shareBelowOne(v["deadZone"], place + ".deadZone");
  for (const auto& [part, value] : v.items()) {
    const std::string at = place + "." + part;
    if (part == "note" || part == "deadZone") continue;
    if (part == "device") {
      // An empty name is refused here because in a mapping an empty device has a meaning of its
      // own: any joystick that is not a game controller. Leaving the entry out is how a file asks
      // for that.
      if (!value.is_string() || value.get<std::string>().empty())
        throw BindingError{at + ": expected a part of the joystick's name"};
      m.device = value.get<std::string>();
    } else if (part == "axes") {
      if (!value.is_object()) throw BindingError{at + ": expected an object of action names"};
      for (const auto& [name, axes] : value.items()) {
        const std::string where = at + "." + name;
        // Steering and Tilt are not action names. Each is one physical axis that feeds a left and
        // a right action at once, so they are kept apart from the per-action lists and read in
        // both directions.
        if (name == "Steering") {
          m.steering = parseJoystickAxes(axes, where, deadZone);
        } else if (name == "Tilt") {
          m.tilt = parseJoystickAxes(axes, where, deadZone);
        } else if (const std::optional<InputAction> a = actionFromName(name)) {
          m.axes[index(*a)] = parseJoystickAxes(axes, where, deadZone);
        } else {
          throw BindingError{at + ": unknown action '" + name + "' (an action, Steering or Tilt)"};
        }
      }
    } else if (part == "buttons") {
      if (!value.is_object()) throw BindingError{at + ": expected an object of action names"};
      for (const auto& [name, list] : value.items()) {
        const std::optional<InputAction> a = actionFromName(name);
        if (!a) throw BindingError{at + ": unknown action '" + name + "'"};
        const std::string where = at + "." + name;
        if (!list.is_array()) throw BindingError{where + ": expected a list of button numbers"};
        std::vector<int>& into = m.buttons[index(*a)];
        into.clear();
        for (std::size_t i = 0; i < list.size(); ++i)
          into.push_back(partNumber(list[i], where + "[" + std::to_string(i) + "]", "a button"));
      }
    } else {
      throw BindingError{place + ": unknown entry '" + part + "' (device, axes, buttons, deadZone, note)"};
    }
  }
  return m;
}

// Mouse positions come in window units; the interface lays out in the drawable's
// pixels, which are more on a high-density screen.
Vec2 pixelScale(std::uint32_t windowId) {
  // An id of 0 or a window that no longer exists gives a scale of 1, leaving positions as they
  // came.
  SDL_Window* w = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
  if (!w) return {1, 1};
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  // Guards the division when a size cannot be read or is zero. Otherwise a window 1280 wide with a
  // drawable 2560 wide gives 2, and a mouse x of 100 becomes 200.
  if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return {1, 1};
  return {static_cast<float>(dw) / static_cast<float>(ww), static_cast<float>(dh) / static_cast<float>(wh)};
}

// Triggers are held to 0..1, since they have no negative half, and sticks to -1..1.
float controllerAxisValue(int axis, std::int16_t raw) {
  const float v = static_cast<float>(raw) / (raw < 0 ? 32768.0f : 32767.0f);
  if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
    return std::clamp(v, 0.0f, 1.0f);
  return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

// at throws std::out_of_range for a value beyond the table instead of reading past it.
std::string_view actionName(InputAction action) { return kActionInfo.at(index(action)).name; }

// The match is exact, including case, so a bindings file must write "SteerLeft" just as the table
// does.
std::optional<InputAction> actionFromName(std::string_view name) {
  for (const ActionInfo& a : kActionInfo) {
    if (a.name == name) return a.action;
  }
  return std::nullopt;
}

// ---- bindings -------------------------------------------------------------------------

float InputBindings::JoystickAxis::read(std::int16_t raw, bool bothWays) const {
  // Places the reading within the configured range, 0 at min and 1 at max, clamping what lies
  // outside. With the range -1 to 1, a raw 16384 is about 0.5 and gives t = 0.75.
  float t = std::clamp((normalisedReading(raw) - min) / (max - min), 0.0f, 1.0f);
  if (invert) t = 1 - t;
  // Capped at 0.99 so that the divisions by 1 - dz stay finite even for a dead zone set in code
  // and not checked by the parser.
  const float dz = std::clamp(deadZone, 0.0f, 0.99f);
  // For a pedal the dead zone sits at the released end, and the rest is stretched so the value
  // starts from 0 without a jump and still reaches 1. For t = 0.75 and a dead zone of 0.05 the
  // result is 0.70 / 0.95, about 0.74.
  if (!bothWays) return t <= dz ? 0.0f : (t - dz) / (1 - dz);
  // For steering the middle of the range is the rest position and the dead zone lies on both sides
  // of it. t = 0.75 becomes v = 0.5, and a dead zone of 0.05 leaves 0.45 / 0.95, about 0.47, with
  // the sign of v put back.
  const float v = 2 * t - 1;
  const float size = std::abs(v);
  return size <= dz ? 0.0f : std::copysign((size - dz) / (1 - dz), v);
}

bool InputBindings::JoystickMapping::appliesTo(std::string_view name, bool gameController) const {
  // Without a device name the mapping leaves game controllers alone, since the gamepad bindings
  // already read those. A mapping that names its device may match a game controller too, and then
  // both routes feed the same actions.
  if (device.empty()) return !gameController;
  const auto lower = [](std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is required: tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII names.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  // Any part of the name will do, whatever its case: "wheel" matches "Racing Wheel".
  return lower(name).find(lower(device)) != std::string::npos;
}


// Besides being the fallback for a missing or faulty file, the keys listed here become the
// reserved scancodes of SdlInput. Adding a key here therefore also stops it from acting as a plain
// engine key when a file binds it to nothing.
InputBindings InputBindings::defaults() {
  InputBindings b;
  auto keys = [&](InputAction a, std::initializer_list<int> k) { b.keys[index(a)] = k; };
  auto buttons = [&](InputAction a, std::initializer_list<int> k) { b.buttons[index(a)] = k; };
  auto axis = [&](InputAction a, int ax, bool positive) { b.axes[index(a)].push_back({ax, positive}); };
  keys(InputAction::Throttle, {SDL_SCANCODE_W, SDL_SCANCODE_UP});
  keys(InputAction::Brake, {SDL_SCANCODE_S, SDL_SCANCODE_DOWN});
  keys(InputAction::SteerLeft, {SDL_SCANCODE_A, SDL_SCANCODE_LEFT});
  keys(InputAction::SteerRight, {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT});
  keys(InputAction::Handbrake, {SDL_SCANCODE_SPACE});
  keys(InputAction::Nitro, {SDL_SCANCODE_LSHIFT});
  keys(InputAction::Gear, {SDL_SCANCODE_G});
  keys(InputAction::CameraView, {SDL_SCANCODE_C});
  keys(InputAction::Back, {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK});
  keys(InputAction::TiltLeft, {SDL_SCANCODE_Q});
  keys(InputAction::TiltRight, {SDL_SCANCODE_E});
  buttons(InputAction::SteerLeft, {SDL_CONTROLLER_BUTTON_DPAD_LEFT});
  buttons(InputAction::SteerRight, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT});
  buttons(InputAction::Handbrake, {SDL_CONTROLLER_BUTTON_A});
  buttons(InputAction::Nitro, {SDL_CONTROLLER_BUTTON_X});
  buttons(InputAction::Gear, {SDL_CONTROLLER_BUTTON_BACK});
  buttons(InputAction::CameraView, {SDL_CONTROLLER_BUTTON_Y});
  buttons(InputAction::Back, {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_START});
  axis(InputAction::Throttle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true);
  axis(InputAction::Brake, SDL_CONTROLLER_AXIS_TRIGGERLEFT, true);
  // Each half of a stick belongs to a different action, and refreshControllerOutput joins the two
  // again into one signed axis.
  axis(InputAction::SteerLeft, SDL_CONTROLLER_AXIS_LEFTX, false);
  axis(InputAction::SteerRight, SDL_CONTROLLER_AXIS_LEFTX, true);
  axis(InputAction::TiltLeft, SDL_CONTROLLER_AXIS_RIGHTX, false);
  axis(InputAction::TiltRight, SDL_CONTROLLER_AXIS_RIGHTX, true);
  return b;
}

InputBindings InputBindings::fromJson(std::string_view text, std::string* error) {
  // Parsing edits a copy of the defaults, so a file may name only what it changes. Any error
  // abandons that copy, including sections already read, and the last line returns fresh defaults.
  // The error string is written only on failure, so the caller must pass it in empty to tell the
  // cases apart.
  InputBindings b = defaults();
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    if (!doc.is_object()) throw BindingError{"expected an object with \"keys\" and \"gamepad\""};
    for (const auto& [section, value] : doc.items()) {
      if (section == "note") continue;
      if (section == "keys") {
        parseSection(value, "keys", "key", scancodeFromName, b.keys);
      } else if (section == "gamepad") {
        if (!value.is_object()) throw BindingError{"gamepad: expected an object"};
        for (const auto& [part, v] : value.items()) {
          if (part == "buttons") {
            parseSection(v, "gamepad.buttons", "button", buttonFromName, b.buttons);
          } else if (part == "axes") {
            parseSection(v, "gamepad.axes", "axis", axisFromName, b.axes);
          } else if (part == "deadZone") {
            if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() < 1))
              throw BindingError{"gamepad.deadZone: expected a number from 0 to below 1"};
            b.deadZone = v.get<float>();
          } else {
            throw BindingError{"gamepad: unknown entry '" + part + "' (buttons, axes, deadZone)"};
          }
        }
      } else if (section == "joystick") {
        // One mapping, or a list of them (a wheel and separate pedals).
        if (value.is_array()) {
          // Mappings add up and do not replace each other; one joystick may match several, and the
          // strongest reading counts.
          for (std::size_t i = 0; i < value.size(); ++i)
            b.joysticks.push_back(parseJoystick(value[i], "joystick[" + std::to_string(i) + "]"));
        } else {
          b.joysticks.push_back(parseJoystick(value, "joystick"));
        }
      } else {
        throw BindingError{"unknown entry '" + section + "' (note, keys, gamepad, joystick)"};
      }
    }
    return b;
  } catch (const nlohmann::json::parse_error& e) {
    if (error) {
      // The parser's own text names the line and column and what it expected.
      const std::string what = e.what();
      // Cuts the library's prefix so the message starts at the position. If its text holds no
      // "line ", the position is counted from the error's byte offset.
      const std::size_t at = what.find("line ");
      *error = at != std::string::npos ? what.substr(at) : lineAndColumn(text, e.byte) + ": not valid JSON";
    }
  } catch (const BindingError& e) {
    if (error) *error = e.text;
  }
  return defaults();
}

// ---- the input ------------------------------------------------------------------------

SdlInput::SdlInput(Input& input, Log& log) : input_(input), log_(log) {
  const InputBindings d = InputBindings::defaults();
  // Remembers the default keys for keyEvent. If a file moves Throttle away from W, W must not fall
  // through to Key::W, which the game still reads as the throttle.
  for (const auto& list : d.keys) reservedScancodes_.insert(list.begin(), list.end());
  setBindings(d);
}

SdlInput::~SdlInput() {
  // Devices are closed before the subsystem that owns them is shut down. A handle can be null,
  // because joysticks without a mapping are listed but not opened and an event can create an entry
  // by itself.
  for (auto& [id, j] : joysticks_) {
    if (j.handle) SDL_JoystickClose(static_cast<SDL_Joystick*>(j.handle));
  }
  for (auto& [id, c] : controllers_) {
    if (c.handle) SDL_GameControllerClose(static_cast<SDL_GameController*>(c.handle));
  }
  if (controllersOpen_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::loadBindings(const std::filesystem::path& file) {
  // Passing an error_code keeps exists from throwing. A file that is not there is an ordinary case
  // and gives the defaults without a warning, unlike one that cannot be read or parsed.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    setBindings(InputBindings::defaults());
    return;
  }
  // Read without blocking and only from a regular file: a pipe in the file's place
  // would wait for a writer forever.
  std::string text;
  try {
    const std::vector<std::uint8_t> bytes = readWholeFile(file);
    text.assign(bytes.begin(), bytes.end());
  } catch (const std::exception& e) {
    log_.warning(std::string(e.what()) + "; using the default bindings");
    setBindings(InputBindings::defaults());
    return;
  }
  std::string error;
  // On an error fromJson has already returned the defaults, so b can be used either way and the
  // string only decides whether to warn.
  InputBindings b = InputBindings::fromJson(text, &error);
  if (!error.empty()) log_.warning(file.string() + ": " + error + "; using the default bindings");
  setBindings(std::move(b));
}

void SdlInput::setBindings(InputBindings bindings) {
  // Must come before the swap, because a key's release is looked up in the bindings of that
  // moment. If W holds the throttle and the new bindings drop W, its later release would match
  // nothing and Key::W would stay down.
  releaseAll();
  bindings_ = std::move(bindings);
}

bool SdlInput::openControllers() {
  // A second call does nothing, so the subsystem is started once and the destructor stops it once.
  // Failure is only logged, and keyboard, mouse and touch go on working. Devices already plugged
  // in are announced by SDL as added events and are opened from handleEvent.
  if (controllersOpen_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log_.info(std::string("input: no game controller support (") + SDL_GetError() + ")");
    return false;
  }
  controllersOpen_ = true;
  return true;
}

void SdlInput::setScreenSize(int width, int height) {
  // A zero or negative size is ignored and the last good one kept, since finger positions are
  // multiplied by it.
  if (width > 0 && height > 0) screenSize_ = Vec2(static_cast<float>(width), static_cast<float>(height));
}

void SdlInput::setSourceDown(Key key, std::uint32_t source, bool down) {
  // A key is pressed when its first source arrives and released when its last one leaves. With W
  // and Up both on the throttle, letting go of W while Up is held changes nothing for the game.
  // Repeating a state has no effect either, so refreshControllerOutput can report every action
  // each time.
  std::set<std::uint32_t>& sources = held_[key];
  const bool was = !sources.empty();
  if (down) {
    sources.insert(source);
  } else {
    sources.erase(source);
  }
  const bool is = !sources.empty();
  if (is && !was) input_.press(key);
  if (!is && was) input_.release(key);
}

// Lets go of the keys and forgets what controllers and joysticks reported, but keeps the devices
// open. The stored state must be cleared before the refresh, which would otherwise press held
// buttons again; with it cleared, the refresh also writes 0 to the output axes.
void SdlInput::releaseAll() {
  for (auto& [key, sources] : held_) {
    if (!sources.empty()) input_.release(key);
    sources.clear();
  }
  for (auto& [id, c] : controllers_) {
    c.axes.fill(0);
    c.buttons.clear();
  }
  for (auto& [id, j] : joysticks_) {
    j.axes.clear();
    j.buttons.clear();
  }
  refreshControllerOutput();
}

// Bypasses the bindings: it gives the engine key of the physical key itself, and nullopt for
// releases, auto-repeats and keys the engine has no name for.
std::optional<Key> physicalKeyDown(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN || e.key.repeat) return std::nullopt;
  return engineKeyOf(e.key.keysym.scancode);
}

// A scancode may be bound to several actions and then presses the key of each. A bound key does
// not also act as itself: with the defaults, Up presses Key::W and not Key::Up.
void SdlInput::keyEvent(int scancode, bool down) {
  bool bound = false;
  for (std::size_t a = 0; a < kActions; ++a) {
    const auto& keys = bindings_.keys[a];
    if (std::find(keys.begin(), keys.end(), scancode) == keys.end()) continue;
    bound = true;
    setSourceDown(kActionInfo[a].key, static_cast<std::uint32_t>(scancode), down);
  }
  // Only a key that is neither bound nor one of the defaults gets through as its own engine key,
  // such as Return under the default bindings.
  if (bound || reservedScancodes_.count(scancode)) return;
  if (const std::optional<Key> k = engineKeyOf(scancode)) setSourceDown(*k, static_cast<std::uint32_t>(scancode), down);
}

void SdlInput::controllerAdded(int deviceIndex) {
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    log_.warning(std::string("input: game controller ") + std::to_string(deviceIndex) +
                 " cannot be opened: " + SDL_GetError());
    return;
  }
  // The device index serves only to open the controller. Later events carry the instance id, so
  // that is the key of the map.
  const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  Controller& c = controllers_[id];
  // SDL counts repeated opens of one device, so the extra open is given back and the first handle
  // stays valid.
  if (c.handle) {
    SDL_GameControllerClose(pad);  // already open (a repeated added event)
    return;
  }
  c.handle = pad;
  const char* name = SDL_GameControllerName(pad);
  log_.info(std::string("input: game controller connected: ") + (name ? name : "unnamed"));
}

void SdlInput::controllerRemoved(std::int32_t instance) {
  auto it = controllers_.find(instance);
  if (it == controllers_.end()) return;
  if (it->second.handle) SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.handle));
  controllers_.erase(it);
  log_.info("input: game controller disconnected");
  // With the entry gone, the refresh releases whatever the unplugged controller was holding;
  // without it those keys and axes would stay as they were.
  refreshControllerOutput();
}

std::size_t SdlInput::openJoystickCount() const {
  return static_cast<std::size_t>(
      std::count_if(joysticks_.begin(), joysticks_.end(), [](const auto& j) { return j.second.handle != nullptr; }));
}

SdlInput::Joystick& SdlInput::joystick(std::int32_t instance) {
  auto it = joysticks_.find(instance);
  if (it != joysticks_.end()) return it->second;
  // Heard of only through its events: a game controller's if it is one of them.
  Joystick& j = joysticks_[instance];
  // Such an entry has no name, so a mapping that names a device cannot match it; only one without
  // a device can, and only if this is not a game controller.
  j.gameController = controllers_.count(instance) > 0;
  return j;
}

void SdlInput::joystickAdded(int deviceIndex) {
  // Gives the instance id without opening the device; a negative id means the index is not valid.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0) return;
  Joystick& j = joysticks_[id];
  if (j.handle) return;  // a repeated added event
  const char* name = SDL_JoystickNameForIndex(deviceIndex);
  j.name = name ? name : "";
  j.gameController = SDL_IsGameController(deviceIndex) == SDL_TRUE;
  // The mappings are consulted when the device is added, so the bindings have to be loaded before
  // its added event is handled for the joystick to be opened.
  const bool mapped = std::any_of(bindings_.joysticks.begin(), bindings_.joysticks.end(),
                                  [&](const InputBindings::JoystickMapping& m) { return m.appliesTo(j.name, j.gameController); });
  // The entry stays, without a handle. A controller opened by controllerAdded also sends joystick
  // events, and they find their name and kind here.
  if (!mapped) return;  // nothing reads it
  SDL_Joystick* stick = SDL_JoystickOpen(deviceIndex);
  if (!stick) {
    log_.warning("input: joystick '" + j.name + "' cannot be opened: " + SDL_GetError());
    return;
  }
  // Its axes read nothing until they move: some systems report 0 for an axis not
  // yet moved, which would be a pedal half pressed.
  j.handle = stick;
  log_.info("input: joystick connected: " + (j.name.empty() ? std::string("unnamed") : j.name));
  refreshControllerOutput();
}

void SdlInput::joystickRemoved(std::int32_t instance) {
  auto it = joysticks_.find(instance);
  if (it == joysticks_.end()) return;
  // Entries that were not opened are erased too, but only an opened one is closed and reported.
  const bool wasOpen = it->second.handle != nullptr;
  if (wasOpen) SDL_JoystickClose(static_cast<SDL_Joystick*>(it->second.handle));
  joysticks_.erase(it);
  if (wasOpen) log_.info("input: joystick disconnected");
  refreshControllerOutput();
}

void SdlInput::refreshControllerOutput() {
  // Each action over every controller: whether a bound button is held, and the
  // strongest bound axis.
  std::array<bool, kActions> button{};
  std::array<float, kActions> value{};
  // Everything is worked out anew from the stored state of all devices, so one device letting go
  // cannot cancel what another still holds.
  const float dz = bindings_.deadZone;
  for (const auto& [id, c] : controllers_) {
    for (std::size_t a = 0; a < kActions; ++a) {
      for (int b : bindings_.buttons[a]) {
        if (c.buttons.count(b)) button[a] = true;
      }
      for (const InputBindings::AxisBinding& ab : bindings_.axes[a]) {
        // The bound axis number is checked because it indexes a fixed-size array.
        if (ab.axis < 0 || ab.axis >= static_cast<int>(c.axes.size())) continue;
        const float raw = ab.positive ? c.axes[static_cast<std::size_t>(ab.axis)]
                                      : -c.axes[static_cast<std::size_t>(ab.axis)];
        // The bound half was made positive above, so the other half is negative and falls to 0
        // here. Past the dead zone the rest is stretched to the full scale: with a dead zone of
        // 0.2, a stick at 0.6 gives 0.4 / 0.8 = 0.5.
        const float v = raw <= dz ? 0.0f : std::min(1.0f, (raw - dz) / (1.0f - dz));
        value[a] = std::max(value[a], v);
      }
    }
  }
  // Joysticks through the mappings that name them.
  for (const auto& [id, j] : joysticks_) {
    for (const InputBindings::JoystickMapping& m : bindings_.joysticks) {
      if (!m.appliesTo(j.name, j.gameController)) continue;
      const auto reading = [&](const InputBindings::JoystickAxis& ax) -> std::optional<std::int16_t> {
        auto it = j.axes.find(ax.axis);
        // An axis that has not reported yet is skipped instead of being read as 0, which would be
        // the middle of its travel.
        if (it == j.axes.end()) return std::nullopt;
        return it->second;
      };
      for (std::size_t a = 0; a < kActions; ++a) {
        for (int b : m.buttons[a]) {
          if (j.buttons.count(b)) button[a] = true;
        }
        for (const InputBindings::JoystickAxis& ax : m.axes[a]) {
          if (const auto raw = reading(ax)) value[a] = std::max(value[a], ax.read(*raw, false));
        }
      }
      const auto bothWays = [&](const std::vector<InputBindings::JoystickAxis>& axes, InputAction negative,
                                InputAction positive) {
        for (const InputBindings::JoystickAxis& ax : axes) {
          const auto raw = reading(ax);
          if (!raw) continue;
          const float v = ax.read(*raw, true);
          // Values start at 0, so the max drops the negative one and only the side the axis points
          // to can rise: v = -0.4 raises the negative action to 0.4 and leaves the positive one
          // alone.
          value[index(negative)] = std::max(value[index(negative)], -v);
          value[index(positive)] = std::max(value[index(positive)], v);
        }
      };
      bothWays(m.steering, InputAction::SteerLeft, InputAction::SteerRight);
      bothWays(m.tilt, InputAction::TiltLeft, InputAction::TiltRight);
    }
  }
  for (std::string_view axis : kOutputAxes) {
    // Opposite actions cancel: 0.3 on SteerLeft and 1.0 on SteerRight give a Steering of 0.7. The
    // axis is written even when the sum is 0, which is how it returns to rest. Buttons do not
    // enter the sum; they act through keys.
    float sum = 0;
    for (std::size_t a = 0; a < kActions; ++a) {
      if (kActionInfo[a].axis == axis) sum += kActionInfo[a].axisSign * value[a];
    }
    input_.setAxis(axis, std::clamp(sum, -1.0f, 1.0f));
  }
  for (std::size_t a = 0; a < kActions; ++a) {
    // Buttons press the action's key (the game reads handbrake and camera view as
    // keys); an axis on an action without an axis of its own presses it past half.
    setSourceDown(kActionInfo[a].key, kButtonSource + static_cast<std::uint32_t>(a), button[a]);
    if (kActionInfo[a].axis.empty())
      setSourceDown(kActionInfo[a].key, kAxisSource + static_cast<std::uint32_t>(a), value[a] >= kAxisPress);
  }
}

// ---- pointer and touches --------------------------------------------------------------

void SdlInput::publishTouches() { input_.setTouches(touches_); }

void SdlInput::touchBegan(int id, Vec2 position) {
  // Keeps ids unique: a touch with this id may still be listed from a press earlier in the same
  // frame.
  std::erase_if(touches_, [&](const Touch& t) { return t.id == id; });
  touches_.push_back(Touch{id, position, {0, 0}, TouchPhase::Began});
  begunThisFrame_.push_back(id);
  publishTouches();
}

void SdlInput::touchMoved(int id, Vec2 position, Vec2 delta) {
  for (Touch& t : touches_) {
    if (t.id != id || t.phase == TouchPhase::Ended) continue;
    t.position = position;
    // Several motions can arrive within a frame, so their deltas add up. A touch that began in
    // this frame keeps the phase Began, or the game would miss its start.
    t.deltaPosition += delta;
    if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
  }
  publishTouches();
}

void SdlInput::touchEnded(int id, Vec2 position) {
  // A tap can begin and end between two frames. Ending it at once would overwrite Began, so the
  // end is put off and afterFrame applies it for the next frame.
  if (std::find(begunThisFrame_.begin(), begunThisFrame_.end(), id) != begunThisFrame_.end()) {
    // Let the frame see it down first.
    for (Touch& t : touches_) {
      if (t.id == id) t.position = position;
    }
    endNextFrame_.push_back(id);
    publishTouches();
    return;
  }
  for (Touch& t : touches_) {
    if (t.id == id) {
      t.position = position;
      t.phase = TouchPhase::Ended;
    }
  }
  publishTouches();
}

void SdlInput::pointerDown(Vec2 position) {
  mouseDown_ = true;
  // Cancels a release still waiting from a click earlier in this frame, or afterFrame would lift
  // the pointer while the button is down again. The mouse is touch 0.
  pointerUpNextFrame_ = false;
  pointer_ = position;
  input_.setPointer(pointer_, true);
  touchBegan(0, position);
}

void SdlInput::pointerMoved(Vec2 position, Vec2 delta) {
  pointer_ = position;
  // The axes carry the sum of the frame's motion, which afterFrame sets back to 0.
  mouseX_ += delta.x;
  mouseY_ += delta.y;
  input_.setAxis("Mouse X", mouseX_);
  input_.setAxis("Mouse Y", mouseY_);
  // The pointer still counts as down while its release is waiting for the next frame.
  input_.setPointer(pointer_, mouseDown_ || pointerUpNextFrame_);
  if (mouseDown_) touchMoved(0, position, delta);
}

void SdlInput::pointerUp(Vec2 position) {
  // The button may have been released already when the window lost focus, so its real release
  // arriving later must do nothing.
  if (!mouseDown_) return;
  mouseDown_ = false;
  pointer_ = position;
  // Like touchEnded, a click shorter than a frame keeps the pointer down until afterFrame, so the
  // game sees it once.
  const bool sameFrame = std::find(begunThisFrame_.begin(), begunThisFrame_.end(), 0) != begunThisFrame_.end();
  pointerUpNextFrame_ = sameFrame;
  input_.setPointer(pointer_, sameFrame);
  touchEnded(0, position);
}

// Maps SDL's finger id to a small touch id, handing out a new one only when create is set. -1
// means the finger is not known, and the caller drops the event.
int SdlInput::fingerTouchId(std::int64_t finger, bool create) {
  if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
  if (!create) return -1;
  const int id = nextFingerId_++;
  fingers_[finger] = id;
  return id;
}

void SdlInput::rumble(float strength, float seconds) {
  // The strength is clamped before it is scaled to 16 bits, where a larger value would not fit:
  // 0.5 gives 32767. Both motors get the same level, and a request lasts 2 seconds at most.
  const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
  const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0f, 2.0f) * 1000.0f);
  for (auto& [id, c] : controllers_) {
    // Controllers without motors say no; that is fine.
    if (c.handle) SDL_GameControllerRumble(static_cast<SDL_GameController*>(c.handle), level, level, ms);
  }
}

void SdlInput::afterFrame() {
  // The engine's end of frame has dropped ended touches and made the rest stationary.
  touches_ = input_.touches();
  // From here on a release counts as belonging to a later frame than the press, so touchEnded ends
  // such a touch at once.
  begunThisFrame_.clear();
  // The taps put off by touchEnded end now: the coming frame sees them as Ended, and the engine
  // drops them when it finishes.
  for (int id : endNextFrame_) {
    for (Touch& t : touches_) {
      if (t.id == id) t.phase = TouchPhase::Ended;
    }
  }
  endNextFrame_.clear();
  publishTouches();
  if (pointerUpNextFrame_) {
    pointerUpNextFrame_ = false;
    input_.setPointer(pointer_, false);
  }
  mouseX_ = mouseY_ = scroll_ = 0;
}

// ---- events ---------------------------------------------------------------------------

void SdlInput::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat brings no change of state, and the key is already held.
      if (e.key.repeat) return;
      keyEvent(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys let go in another window would stay down.
        releaseAll();
        // releaseAll covers keys, controllers and joysticks but not the pointer, which is let go
        // separately at its last position.
        if (mouseDown_) pointerUp(pointer_);
      } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // The event gives the size in window units, while fingers are placed in the drawable's
        // pixels, hence the scale.
        const Vec2 scale = pixelScale(e.window.windowID);
        setScreenSize(static_cast<int>(static_cast<float>(e.window.data1) * scale.x),
                      static_cast<int>(static_cast<float>(e.window.data2) * scale.y));
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL also makes mouse events out of touches. They are skipped here and in the motion and
      // wheel cases, because the finger events report the same touch and it would count twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
      const Vec2 p = Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * pixelScale(e.button.windowID);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        pointerDown(p);
      } else {
        pointerUp(p);
      }
      return;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      const Vec2 scale = pixelScale(e.motion.windowID);
      pointerMoved(Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * scale,
                   Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)) * scale);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      // With a flipped direction SDL reports the opposite sign, so it is turned back and scrolling
      // has one meaning for the game. The steps add up until afterFrame.
      const float y = static_cast<float>(e.wheel.y) * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
      scroll_ += y;
      input_.setAxis("Mouse ScrollWheel", scroll_);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as shares of the window from 0 to 1: x = 0.5 on a screen 1920
      // wide is 960. The motion deltas below are scaled the same way.
      const Vec2 p(e.tfinger.x * screenSize_.x, e.tfinger.y * screenSize_.y);
      const int id = fingerTouchId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      // A motion or release of a finger whose touch-down was not handled here has no id and is
      // ignored.
      if (id < 0) return;
      if (e.type == SDL_FINGERDOWN) {
        touchBegan(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        touchMoved(id, p, Vec2(e.tfinger.dx * screenSize_.x, e.tfinger.dy * screenSize_.y));
      } else {
        touchEnded(id, p);
        // Forgotten once lifted, so the next touch gets a new id even if SDL uses the finger id
        // again. A put-off end is not disturbed, since it is stored by touch id.
        fingers_.erase(e.tfinger.fingerId);
      }
      return;
    }
    case SDL_JOYDEVICEADDED:
      // In the added events, here and for controllers, which is a device index; in the other
      // device events it is the instance id.
      joystickAdded(e.jdevice.which);
      return;
    case SDL_JOYDEVICEREMOVED:
      joystickRemoved(e.jdevice.which);
      return;
    case SDL_JOYAXISMOTION:
      // The raw reading is stored and scaled only in the refresh, because its meaning depends on
      // the range of the mapping that reads it.
      joystick(e.jaxis.which).axes[e.jaxis.axis] = e.jaxis.value;
      refreshControllerOutput();
      return;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      Joystick& j = joystick(e.jbutton.which);
      if (e.type == SDL_JOYBUTTONDOWN) {
        j.buttons.insert(e.jbutton.button);
      } else {
        j.buttons.erase(e.jbutton.button);
      }
      refreshControllerOutput();
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      controllerAdded(e.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      controllerRemoved(e.cdevice.which);
      return;
    case SDL_CONTROLLERAXISMOTION: {
      // Looking up an unknown id creates an entry without a handle, which is why closing and
      // rumbling test the handle first.
      Controller& c = controllers_[e.caxis.which];
      // Axis numbers beyond the array are dropped instead of being written past its end.
      if (e.caxis.axis >= c.axes.size()) return;
      c.axes[e.caxis.axis] = controllerAxisValue(e.caxis.axis, e.caxis.value);
      refreshControllerOutput();
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // Only the set of held buttons is kept here; which actions they mean is decided in the
      // refresh.
      Controller& c = controllers_[e.cbutton.which];
      const int b = e.cbutton.button;
      if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        c.buttons.insert(b);
      } else {
        c.buttons.erase(b);
      }
      refreshControllerOutput();
      return;
    }
    default:
      return;
  }
}

}  // namespace qm
