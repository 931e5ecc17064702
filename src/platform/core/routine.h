#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Blink() {
//     while (true) {
//       renderer->material = killedMat;
//       co_await waitSeconds(0.5);
//       renderer->material = mat;
//       co_await waitSeconds(0.5);
//     }
//   }
//   ...
//   startRoutine(Blink());
//
// A started routine runs at once up to its first wait. The engine resumes it in the
// routine phase of the first frame whose clock has reached the wait's end. A routine
// ends when its body returns, and is stopped when its object becomes inactive or is
// destroyed (disabling only the component does not stop it).

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace qm {

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { NextFrame, GameSeconds, RealSeconds, Until };
  Kind kind = Kind::NextFrame;
  double seconds = 0;              // GameSeconds / RealSeconds: the duration
  std::function<bool()> condition;  // Until: resume once it returns true
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  // Hands the coroutine to its new owner (the engine).
  Handle release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits until the next frame's routine phase.
inline detail::WaitAwaiter nextFrame() { return {{RoutineWait::Kind::NextFrame, 0, {}}}; }
// Waits `s` seconds of game time (stretched by the time scale).
inline detail::WaitAwaiter waitSeconds(double s) { return {{RoutineWait::Kind::GameSeconds, s, {}}}; }
// Waits `s` seconds of real time (not affected by the time scale).
inline detail::WaitAwaiter waitRealSeconds(double s) { return {{RoutineWait::Kind::RealSeconds, s, {}}}; }
// Waits, checking once per frame, until `condition` holds.
inline detail::WaitAwaiter waitUntil(std::function<bool()> condition) {
  return {{RoutineWait::Kind::Until, 0, std::move(condition)}};
}

}  // namespace qm
