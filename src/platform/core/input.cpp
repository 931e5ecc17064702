/*
 * Each key has a held flag and two edge flags that press and release latch on a change. endFrame
 * clears the edges, so a tap that starts and finishes within one frame still shows both to
 * readers. Keys are indexed by their enum value throughout. snapshot and restore copy the whole
 * state out and back, packing the key flags into 64-bit masks.
 */
#include "platform/core/input.h"

#include <algorithm>

namespace qm {

namespace {
// Entry i names the Key of value i, so the order must match the enum. A missing entry would still
// compile and leave an empty name at the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Escape", "Space", "Return", "Tab", "Backspace", "Up", "Down", "Left", "Right", "LeftShift", "RightShift",
    "LeftControl", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8",
    "Num9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

// Axes that describe one frame's movement and fall back to 0 after it.
constexpr std::array<std::string_view, 3> kFrameAxes = {"Mouse ScrollWheel", "Mouse X", "Mouse Y"};
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  if (name == "Back") return Key::Escape;
  for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

std::string_view keyName(Key key) { return kKeyNames.at(static_cast<std::size_t>(key)); }

void Input::press(Key key) {
  KeyState& s = keys_[static_cast<std::size_t>(key)];
  // Pressing a key that is already held sets no new edge.
  if (!s.down) s.wentDown = true;
  s.down = true;
}

void Input::release(Key key) {
  KeyState& s = keys_[static_cast<std::size_t>(key)];
  if (s.down) s.wentUp = true;
  s.down = false;
}

void Input::consume(Key key) {
  KeyState& s = keys_[static_cast<std::size_t>(key)];
  s.wentDown = false;
  s.wentUp = false;
}

float Input::axis(std::string_view name) const {
  for (const auto& [k, v] : axes_) {
    if (k == name) return v;
  }
  return 0.0f;
}

InputSnapshot Input::snapshot() const {
  static_assert(static_cast<std::size_t>(Key::Count) <= 64, "a snapshot keeps one bit per key");
  InputSnapshot s;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // Key::F12 has index 59, so the 1 must be 64 bits wide before the shift.
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (keys_[i].down) s.down |= bit;
    if (keys_[i].wentDown) s.wentDown |= bit;
    if (keys_[i].wentUp) s.wentUp |= bit;
  }
  s.axes.assign(axes_.begin(), axes_.end());
  // The map iterates in no fixed order; sorting gives equal states equal snapshots.
  std::sort(s.axes.begin(), s.axes.end());
  s.touches = touches_;
  s.pointer = pointer_;
  s.pointerDown = pointerDown_;
  return s;
}

void Input::restore(const InputSnapshot& s) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    keys_[i] = KeyState{(s.down & bit) != 0, (s.wentDown & bit) != 0, (s.wentUp & bit) != 0};
  }
  // Without this, axes set after the snapshot was taken would survive the restore.
  axes_.clear();
  for (const auto& [name, value] : s.axes) axes_[name] = value;
  touches_ = s.touches;
  pointer_ = s.pointer;
  pointerDown_ = s.pointerDown;
}

void Input::endFrame() {
  for (KeyState& s : keys_) {
    s.wentDown = false;
    s.wentUp = false;
  }
  // This must precede the loop below, which overwrites the phase that marks a touch as ended.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
  for (std::string_view a : kFrameAxes) {
    // Looking the axis up with find avoids adding one that was never set.
    if (auto it = axes_.find(std::string(a)); it != axes_.end()) it->second = 0.0f;
  }
}

}  // namespace qm
