#pragma once
// A binding of a control (button, toggle, slider) to an operation by name, as scene
// data writes it:
//   {"target": "Canvas/Menu", "call": "MainMenuManager.playGame", "args": [2]}
// Without "args", a toggle or slider passes its new value as the one argument.

#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"

#include <optional>
#include <string>
#include <vector>

namespace qm {

struct Binding {
  Ref<SceneObject> target;
  std::string component;  // registered type name
  std::string operation;
  std::optional<std::vector<Value>> args;

  // Calls the operation; `value` is passed when the binding has no fixed arguments.
  // Problems (target gone, no such component or operation, bad arguments) are
  // logged as errors of `owner`.
  void fire(Component& owner, const std::optional<Value>& value = std::nullopt) const;
};

// Fires every binding in order.
void fireAll(const std::vector<Binding>& bindings, Component& owner, const std::optional<Value>& value = std::nullopt);

template <>
struct FieldTraits<Binding> {
  static void load(Binding& out, const Value& v, BindContext& ctx);
  static Value save(const Binding& b);
  static void remap(Binding& b, const CloneMap& m) { FieldTraits<Ref<SceneObject>>::remap(b.target, m); }
  static std::string typeName() { return "call"; }
};

}  // namespace qm
