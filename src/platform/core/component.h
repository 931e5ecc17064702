#pragma once
// Components: one class per scene role, attached to scene objects.
//
// Lifecycle, in the order the engine calls it (docs/architecture.md has the frame):
//   onCreate      once, the first time the object is active in the scene (at once for
//                 an object created shown; when first shown for one created hidden)
//   onEnable      each time the component becomes active (enabled, object shown)
//   onStart       once, before the component's first step or frame, after every
//                 object of its scene exists
//   onFixedUpdate every physics step (0.02 s of game time) while active
//   onUpdate      every frame while active
//   onLateUpdate  every frame while active, after all onUpdate calls and routines
//   onDisable     each time it stops being active
//   onDestroy     once, when its object is destroyed (at the end of the frame)
// Trigger and collision hooks are called after the physics step, once per pair.
// A component overrides only the hooks it uses; per-step and per-frame hooks that
// it does not override are never called.
//
// This header only declares the component; a component's .cpp includes what it
// uses: scene_object.h for its object and the look-ups on it, engine.h for the
// engine's clocks, services and scenes, reflection.h for reflect(), routine.h for
// routines, math.h for computing with rotations and glm's functions.

#include "platform/core/callback.h"
#include "platform/core/ref.h"

#include <string>
#include <string_view>

// Declares a component type at the top of its class body: the name it is
// registered under (written once, here) and the base whose fields and operations
// its registration includes first. The type defines `reflect` in its .cpp and is
// registered with `Registry::global().add<Type>()`.
//
//   class Timer : public Component {
//     QM_COMPONENT(Timer, Component)
//    public:
//     ...
//   };
//   void Timer::reflect(TypeBuilder<Timer>& t) { t.field("timerLabel", &Timer::timerLabel); }
#define QM_COMPONENT(Type, Base)                       \
 public:                                               \
  using ReflectBase = Base;                            \
  using ReflectSelf = Type;                            \
  static constexpr std::string_view kTypeName = #Type; \
  static void reflect(::qm::TypeBuilder<Type>& t);     \
                                                       \
 public:

namespace qm {

class Engine;
class SceneObject;
class Collider;
class Routine;
struct Collision;
struct TypeInfo;
template <class T>
class TypeBuilder;

class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Engine& engine() const;
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled and on an object that is shown in the hierarchy.
  bool isActive() const { return active_; }

  // --- lifecycle hooks -------------------------------------------------------------
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onFixedUpdate(float /*dt*/) {}
  virtual void onUpdate(float /*dt*/) {}
  virtual void onLateUpdate(float /*dt*/) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}

  // --- scheduled calls ---------------------------------------------------------------
  // Calls the registered operation `op` of this component after `delay` seconds of
  // game time. The call still happens if the object is hidden meanwhile; it is
  // dropped if the object is destroyed.
  void invoke(std::string_view op, double delay);
  // The same for any function; `label` names it for cancelScheduled/isScheduled.
  void schedule(double delay, Callback fn, std::string label = {});
  // Drops pending calls with that label (all of this component's when empty).
  void cancelScheduled(std::string_view label = {});
  bool isScheduled(std::string_view label) const;

  // --- routines ----------------------------------------------------------------------
  void startRoutine(Routine routine);
  void stopRoutines();

  // --- component look-ups on the own object (shorthands) -------------------------
  template <class T>
  T* getComponent() const {
    return static_cast<T*>(firstOwnComponentWhere([](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }));
  }

  static void reflect(TypeBuilder<Component>&) {}

 public:
  // Whether the type overrides the hooks of `bits` (HookBits).
  bool takesHooks(unsigned bits) const { return (hooks_ & bits) != 0; }

 private:
  friend class Engine;
  friend class SceneObject;
  friend class SceneBuilder;

  // The first component of the own object that passes `test`, nullptr when none does.
  Component* firstOwnComponentWhere(bool (*test)(const Component&)) const;

  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool active_ = false;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  unsigned hooks_ = 0;
  int listSlot_[3] = {-1, -1, -1};
  int routineCount_ = 0;
};

}  // namespace qm
