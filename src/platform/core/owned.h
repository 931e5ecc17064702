#pragma once
// Sole ownership of one object, the way std::unique_ptr owns it, for the object
// tree (an object's children and components, the scene's roots). It keeps
// <memory> out of scene_object.h, which every component source includes. It
// takes over a std::unique_ptr (or another owner) by moving from it.

#include <concepts>
#include <cstddef>
#include <type_traits>

namespace qm {

template <class T>
class Owned {
 public:
  Owned() = default;
  Owned(std::nullptr_t) {}
  explicit Owned(T* object) : p_(object) {}
  // Takes over from an rvalue owner of a T or of a type derived from it.
  template <class P>
    requires(!std::is_lvalue_reference_v<P> && !std::is_same_v<std::remove_cvref_t<P>, Owned> &&
             requires(P& p) {
               { p.release() } -> std::convertible_to<T*>;
             })
  Owned(P&& owner) : p_(owner.release()) {}
  Owned(Owned&& o) noexcept : p_(o.release()) {}
  Owned& operator=(Owned&& o) noexcept {
    reset(o.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

  // Gives up the object without destroying it.
  T* release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  // Destroys the object held (if any) and holds `object` instead.
  void reset(T* object = nullptr) {
    static_assert(sizeof(T) > 0, "Owned cannot destroy an incomplete type");
    T* old = p_;
    p_ = object;
    delete old;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace qm
