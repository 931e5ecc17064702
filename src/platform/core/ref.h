#pragma once
// Safe references between scene objects and components.
//
// A Ref reads as empty once its target has been destroyed, the way a level designer
// expects a reference to a removed object to behave: `if (ref)` is the presence test
// the game code uses everywhere. Dereferencing an empty Ref throws, and the engine
// logs that as an error of the component that did it instead of crashing.

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace qm {

// Shared by an object and every Ref to it; cleared when the object is destroyed.
struct LifeToken {
  bool alive = true;
};

// Base of everything a Ref can point at.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { token_->alive = false; }

  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
  bool alive() const { return token_->alive; }

 protected:
  // Called by the owner when the object is destroyed (before the memory goes).
  void markDead() { token_->alive = false; }

 private:
  std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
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
  Ref(T* p) : ptr_(p), token_(p ? p->lifeToken() : nullptr) {}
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
  const std::shared_ptr<LifeToken>& rawToken() const { return token_; }

 private:
  T& deref() const {
    T* p = get();
    if (!p) throw DanglingReference("use of an empty or destroyed reference");
    return *p;
  }

  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> token_;
};

}  // namespace qm
