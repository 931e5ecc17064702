#pragma once
// Safe references between scene objects and components.
//
// A Ref reads as empty once its target has been destroyed, the way a level designer
// expects a reference to a removed object to behave: `if (ref)` is the presence test
// the game code uses everywhere. Dereferencing an empty Ref throws, and the engine
// logs that as an error of the component that did it instead of crashing.

#include <cstddef>
#include <stdexcept>
#include <type_traits>

namespace qm {

// Shared by an object and every Ref to it; cleared when the object is destroyed.
// It lives as long as the object or any Ref to it: each LifeHandle counts once.
// Objects and Refs belong to the engine's thread, so the count is a plain integer.
struct LifeToken {
  bool alive = true;
  unsigned holders = 0;
};

// A counted hold on a LifeToken (the token goes when the last handle does).
class LifeHandle {
 public:
  LifeHandle() = default;
  explicit LifeHandle(LifeToken* token) : token_(token) {
    if (token_) ++token_->holders;
  }
  LifeHandle(const LifeHandle& o) : LifeHandle(o.token_) {}
  LifeHandle(LifeHandle&& o) noexcept : token_(o.token_) { o.token_ = nullptr; }
  LifeHandle& operator=(const LifeHandle& o) {
    LifeHandle copy(o);
    swap(copy);
    return *this;
  }
  LifeHandle& operator=(LifeHandle&& o) noexcept {
    LifeHandle taken(static_cast<LifeHandle&&>(o));
    swap(taken);
    return *this;
  }
  ~LifeHandle() { reset(); }

  void reset() {
    if (token_ && --token_->holders == 0) delete token_;
    token_ = nullptr;
  }
  void swap(LifeHandle& o) noexcept {
    LifeToken* t = token_;
    token_ = o.token_;
    o.token_ = t;
  }
  LifeToken* get() const { return token_; }
  LifeToken* operator->() const { return token_; }
  explicit operator bool() const { return token_ != nullptr; }

 private:
  LifeToken* token_ = nullptr;
};

// Base of everything a Ref can point at.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { token_->alive = false; }

  const LifeHandle& lifeToken() const { return token_; }
  bool alive() const { return token_->alive; }

 protected:
  // Called by the owner when the object is destroyed (before the memory goes).
  void markDead() { token_->alive = false; }

 private:
  LifeHandle token_{new LifeToken};
};

class DanglingReference : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), token_(p ? p->lifeToken() : LifeHandle()) {}
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.rawPointer()), token_(other.rawToken()) {}

  // The target, or nullptr when unset or destroyed.
  T* get() const { return (token_ && token_->alive) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return &deref(); }
  T& operator*() const { return deref(); }

  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }

  // Compares targets; two empty refs are equal.
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return get() == o.get();
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }

  // For conversions between Ref types only.
  T* rawPointer() const { return ptr_; }
  const LifeHandle& rawToken() const { return token_; }

 private:
  T& deref() const {
    T* p = get();
    if (!p) throw DanglingReference("use of an empty or destroyed reference");
    return *p;
  }

  T* ptr_ = nullptr;
  LifeHandle token_;
};

}  // namespace qm
