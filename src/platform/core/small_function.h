#pragma once
// A copyable function of a small, trivially copyable function object (a lambda
// that keeps a few pointers or member pointers, as the registry's do), kept in
// place and called through one function pointer. A light stand-in for
// std::function in the registration types that every component's reflect() sees.
// Calling an empty one is an error; test it with `if (f)`.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace qm {

template <class Signature>
class SmallFunction;

template <class R, class... Args>
class SmallFunction<R(Args...)> {
 public:
  SmallFunction() = default;
  SmallFunction(std::nullptr_t) {}
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, SmallFunction> &&
             std::is_invocable_r_v<R, const std::decay_t<F>&, Args...>)
  SmallFunction(F&& fn) {
    using Fn = std::decay_t<F>;
    static_assert(sizeof(Fn) <= kSize && alignof(Fn) <= alignof(std::max_align_t),
                  "SmallFunction keeps function objects of up to four pointers");
    static_assert(std::is_trivially_copyable_v<Fn> && std::is_trivially_destructible_v<Fn>,
                  "SmallFunction keeps only trivially copyable function objects");
    ::new (static_cast<void*>(storage_)) Fn(std::forward<F>(fn));
    call_ = [](const void* s, Args... args) -> R {
      return (*std::launder(static_cast<const Fn*>(s)))(std::forward<Args>(args)...);
    };
  }

  R operator()(Args... args) const { return call_(storage_, std::forward<Args>(args)...); }
  explicit operator bool() const { return call_ != nullptr; }

 private:
  static constexpr std::size_t kSize = 4 * sizeof(void*);
  alignas(std::max_align_t) unsigned char storage_[kSize] = {};
  R (*call_)(const void*, Args...) = nullptr;
};

}  // namespace qm
