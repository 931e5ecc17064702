/*
 * Ties controls to operations through names held in the type registry. Loading checks the type,
 * the operation and the argument count, so a wrong name in the data fails early; firing looks both
 * up again and finds the component on the target at that moment. What can go wrong only later,
 * such as a target that is gone, is logged against the owner.
 */
#include "platform/ui/binding.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace qm {

void Binding::fire(Component& owner, const std::optional<Value>& value) const {
  Log& log = owner.engine().log();
  const std::string what = component + "." + operation;
  SceneObject* obj = target.get();
  if (!obj) {
    log.error(describeComponent(owner) + ": the target of " + what + " is gone");
    return;
  }
  const TypeInfo* type = Registry::global().find(component);
  Component* c = type ? obj->getComponent(type->type) : nullptr;
  const OpInfo* op = type ? type->op(operation) : nullptr;
  if (!c || !op) {
    log.error(describeComponent(owner) + ": '" + obj->path() + "' has no " + what);
    return;
  }
  std::vector<Value> callArgs;
  // Fixed arguments win over the control's value. The value is passed only to an operation of one
  // argument, so a slider can also call one that takes none.
  if (args) {
    callArgs = *args;
  } else if (value && op->arity == 1) {
    callArgs.push_back(*value);
  }
  NoReferenceContext ctx;
  owner.engine().guarded(*c, operation, [&] { op->call(*c, callArgs, ctx); });
}

void fireAll(const std::vector<Binding>& bindings, Component& owner, const std::optional<Value>& value) {
  // Copy: an operation may change the control's own bindings.
  const std::vector<Binding> copy = bindings;
  for (const Binding& b : copy) b.fire(owner, value);
}

void FieldTraits<Binding>::load(Binding& out, const Value& v, BindContext& ctx) {
  if (!v.isObject()) throw DataError("a binding is {\"target\": path, \"call\": \"Type.operation\", \"args\": [...]}");
  // A misspelt key such as "arg" is refused here, where it would otherwise pass unnoticed.
  for (const auto& [k, x] : v.asObject()) {
    if (k != "target" && k != "call" && k != "args") throw DataError("unknown key '" + k + "' in a binding");
  }
  const Value* call = v.find("call");
  if (!call || !call->isString()) throw DataError("a binding needs \"call\": \"Type.operation\"");
  const std::string& text = call->asString();
  const std::size_t dot = text.find('.');
  // The first dot splits the text, and both sides must be non-empty: ".playGame" and
  // "MainMenuManager." are refused.
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
    throw DataError("\"call\" must be \"Type.operation\", found '" + text + "'");
  out.component = text.substr(0, dot);
  out.operation = text.substr(dot + 1);
  const TypeInfo* type = Registry::global().find(out.component);
  if (!type) throw DataError("unknown component type '" + out.component + "' in \"call\"");
  const OpInfo* op = type->op(out.operation);
  if (!op) throw DataError(out.component + " has no operation '" + out.operation + "'");
  // Clears arguments from an earlier load. Absent "args" lets the control's value through, while
  // an empty array fixes the call to no arguments.
  out.args.reset();
  if (const Value* a = v.find("args")) {
    if (!a->isArray()) throw DataError("\"args\" must be an array");
    if (a->asArray().size() != op->arity)
      throw DataError(text + " takes " + std::to_string(op->arity) + " argument(s), \"args\" has " +
                      std::to_string(a->asArray().size()));
    out.args = a->asArray();
  }
  const Value* target = v.find("target");
  if (!target) throw DataError("a binding needs a \"target\" object");
  FieldTraits<Ref<SceneObject>>::load(out.target, *target, ctx);
}

Value FieldTraits<Binding>::save(const Binding& b) {
  Value v = Value::object();
  v.set("target", referenceValue(b.target.get()));
  v.set("call", b.component + "." + b.operation);
  // Written only when set, so that absent and empty stay distinct after a reload.
  if (b.args) v.set("args", Value(*b.args));
  return v;
}

}  // namespace qm
