#pragma once
// Per-frame input state: keys (the device back key arrives as Escape), touches and
// named axes. The desktop window and the automation console write it; components
// read it. Edges (went down / went up) last for the frame after the change.

#include "platform/core/math_types.h"

#include <array>
#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

enum class Key {
  Escape, Space, Return, Tab, Backspace, Up, Down, Left, Right, LeftShift, RightShift, LeftControl,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// "Escape", "Space", "A", "F5", "Num1"... ; the back key is also accepted as "Back".
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int id = 0;
  Vec2 position{0, 0};     // screen pixels
  Vec2 deltaPosition{0, 0};  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// Everything Input holds at one moment (what a replay stores per frame). Axes are
// in name order.
struct InputSnapshot {
  std::uint64_t down = 0, wentDown = 0, wentUp = 0;  // one bit per Key
  std::vector<std::pair<std::string, float>> axes;
  std::vector<Touch> touches;
  Vec2 pointer{0, 0};
  bool pointerDown = false;
};

class Input {
 public:
  // Writers (window, console, tests).
  void press(Key key);
  void release(Key key);
  void setAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }
  void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
  // Takes this frame's went-down and went-up of a key for whoever called it: later
  // readers see neither (the key's held state stays).
  void consume(Key key);
  // Mouse pointer position in screen pixels and its primary button.
  void setPointer(Vec2 position, bool down) {
    pointer_ = position;
    pointerDown_ = down;
  }

  // Readers.
  bool isDown(Key key) const { return state(key).down; }
  bool wentDown(Key key) const { return state(key).wentDown; }
  bool wentUp(Key key) const { return state(key).wentUp; }
  float axis(std::string_view name) const;
  const std::vector<Touch>& touches() const { return touches_; }
  Vec2 pointer() const { return pointer_; }
  bool pointerDown() const { return pointerDown_; }

  InputSnapshot snapshot() const;
  void restore(const InputSnapshot& s);

  // Called by the engine at the end of every frame: edges are cleared, touches that
  // ended are dropped and the rest become stationary, one-frame axes (the scroll
  // wheel) return to 0.
  void endFrame();

 private:
  struct KeyState {
    bool down = false;
    bool wentDown = false;
    bool wentUp = false;
  };
  const KeyState& state(Key k) const { return keys_[static_cast<std::size_t>(k)]; }
  std::array<KeyState, static_cast<std::size_t>(Key::Count)> keys_{};
  std::unordered_map<std::string, float> axes_;
  std::vector<Touch> touches_;
  Vec2 pointer_{0, 0};
  bool pointerDown_ = false;
};

}  // namespace qm
