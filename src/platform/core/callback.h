#pragma once
// A function kept for later, such as a scheduled call: holds any function object
// that takes no arguments. Move-only; a light stand-in for std::function<void()>
// in the headers every component sees.

#include <type_traits>
#include <utility>

namespace qm {

class Callback {
 public:
  Callback() = default;
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && std::is_invocable_v<std::decay_t<F>&>)
  Callback(F&& fn) : held_(new Held<std::decay_t<F>>(std::forward<F>(fn))) {}
  Callback(Callback&& o) noexcept : held_(std::exchange(o.held_, nullptr)) {}
  Callback& operator=(Callback&& o) noexcept {
    if (this != &o) {
      delete held_;
      held_ = std::exchange(o.held_, nullptr);
    }
    return *this;
  }
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;
  ~Callback() { delete held_; }

  // Calls the function; a default-constructed Callback does nothing.
  void operator()() const {
    if (held_) held_->call();
  }
  explicit operator bool() const { return held_ != nullptr; }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void call() = 0;
  };
  template <class F>
  struct Held final : Base {
    template <class G>
    explicit Held(G&& g) : fn(std::forward<G>(g)) {}
    void call() override { fn(); }
    F fn;
  };
  Base* held_ = nullptr;
};

}  // namespace qm
