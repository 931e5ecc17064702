#pragma once
// The registry of component types and static classes, and what binding values to
// objects needs: the contexts that resolve references, the map of copies while a
// template is copied, map fields. Registration lists, scene loading, the console
// and the type reference include this header; a component's own reflect() needs
// only reflection.h.
//
//   r.add<Timer>();                       // in the folder's registration list
//   r.addStatic("MConstants").field("LEVELNO", &MConstants::LEVELNO);

#include "platform/core/reflection.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qm {

// Where a value is bound and how its references are found. Scene loading, template
// copies and the console each provide one.
class BindContext {
 public:
  virtual ~BindContext() = default;
  // Runs `fixup` once every object of the document exists (references). The
  // loader reports a DataError thrown there at the place that deferred it.
  virtual void defer(std::function<void()> fixup) = 0;
  // Object at a path of names from the document's roots, "Root/Child/Leaf".
  virtual SceneObject& resolveObject(std::string_view path) = 0;
  // Root of the template asset of that name.
  virtual SceneObject& resolveTemplate(std::string_view name) = 0;
};

// For values that hold no references: naming an object or template is an error.
class NoReferenceContext final : public BindContext {
 public:
  void defer(std::function<void()> fixup) override { fixup(); }
  SceneObject& resolveObject(std::string_view path) override;
  SceneObject& resolveTemplate(std::string_view name) override;
};

// Original object or component -> its copy, while a template is copied.
struct CloneMap : std::unordered_map<const Tracked*, Tracked*> {};

// Maps with text keys are JSON objects; keys keep their sorted order.
template <class T>
struct FieldTraits<std::map<std::string, T>> {
  static void load(std::map<std::string, T>& out, const Value& v, BindContext& ctx) {
    out.clear();
    for (const auto& [k, x] : v.asObject()) {
      try {
        FieldTraits<T>::load(out[k], x, ctx);
      } catch (const DataError& e) {
        throw DataError("entry '" + k + "': " + e.what());
      }
    }
  }
  static Value save(const std::map<std::string, T>& in) {
    Value o = Value::object();
    for (const auto& [k, x] : in) o.set(k, FieldTraits<T>::save(x));
    return o;
  }
  static std::string typeName() { return "map of " + fieldTypeName<T>(); }
};

// Which per-step and per-frame hooks a type overrides; only those are called.
enum HookBits : unsigned {
  kHookFixedUpdate = 1,
  kHookUpdate = 2,
  kHookLateUpdate = 4,
  // Contact hooks: physics events go only to components that take them.
  kHookTriggerEnter = 8,
  kHookTriggerStay = 16,
  kHookTriggerExit = 32,
  kHookCollisionEnter = 64,
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  // Whether a component is of this type or derives from it.
  std::function<bool(const Component&)> isInstance;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  unsigned hooks = 0;
  std::string base = "Component";  // the base named in QM_COMPONENT

  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

// A class of static fields (session state), read and set by name from the console.
struct StaticField {
  std::string name;
  std::function<void(const Value&, BindContext&)> load;
  std::function<Value()> save;
  std::optional<std::type_index> enumType;  // set for enumeration fields
  std::function<std::string()> typeName;    // for the type reference; empty when not known
};

// A function of the class that needs no object (a pure helper).
struct StaticOp {
  std::string name;
  std::size_t arity = 0;
  std::function<Value(const std::vector<Value>&, BindContext&)> call;
};

struct StaticInfo {
  std::string name;
  std::vector<StaticField> fields;
  std::vector<StaticOp> ops;
  // Puts the class's own static fields back to the values a new process starts
  // with; none when its fields show an object's state.
  void (*reset)() = nullptr;
  const StaticField* field(std::string_view n) const;
  const StaticOp* op(std::string_view n) const;
};

namespace detail {
template <class R, class... A, std::size_t... I>
Value callFree(R (*fn)(A...), const std::vector<Value>& args, BindContext& ctx, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    fn(convertArg<A>(args[I], ctx)...);
    return Value();
  } else {
    return resultValue(fn(convertArg<A>(args[I], ctx)...));
  }
}
}  // namespace detail

class StaticBuilder {
 public:
  explicit StaticBuilder(StaticInfo& info) : info_(info) {}
  template <class F>
  StaticBuilder& field(std::string name, F* variable) {
    StaticField f{std::move(name),
                  [variable](const Value& v, BindContext& ctx) { FieldTraits<F>::load(*variable, v, ctx); },
                  [variable]() { return FieldTraits<F>::save(*variable); },
                  {},
                  {}};
    if constexpr (std::is_enum_v<F>) f.enumType = std::type_index(typeid(F));
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // A static function callable by name, arguments converted like field values.
  template <class R, class... A>
  StaticBuilder& op(std::string name, R (*fn)(A...)) {
    info_.ops.push_back(StaticOp{std::move(name), sizeof...(A),
                                 [fn](const std::vector<Value>& args, BindContext& ctx) -> Value {
                                   if (args.size() != sizeof...(A))
                                     throw DataError("takes " + std::to_string(sizeof...(A)) +
                                                     " argument(s), given " + std::to_string(args.size()));
                                   return detail::callFree(fn, args, ctx, std::index_sequence_for<A...>{});
                                 }});
    return *this;
  }
  // The function that puts the class's static fields back to their start values
  // (Registry::resetStatics).
  StaticBuilder& reset(void (*fn)()) {
    info_.reset = fn;
    return *this;
  }
  // A field reached through functions, for state owned by an object.
  StaticBuilder& property(std::string name, std::function<Value()> get,
                          std::function<void(const Value&, BindContext&)> set) {
    info_.fields.push_back(StaticField{std::move(name), std::move(set), std::move(get), {}, {}});
    return *this;
  }

 private:
  StaticInfo& info_;
};

template <class T>
unsigned hookMaskOf() {
  unsigned mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::onFixedUpdate), decltype(&Component::onFixedUpdate)>)
    mask |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onUpdate), decltype(&Component::onUpdate)>) mask |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onLateUpdate), decltype(&Component::onLateUpdate)>)
    mask |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), decltype(&Component::onTriggerEnter)>)
    mask |= kHookTriggerEnter;
  if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), decltype(&Component::onTriggerStay)>)
    mask |= kHookTriggerStay;
  if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), decltype(&Component::onTriggerExit)>)
    mask |= kHookTriggerExit;
  if constexpr (!std::is_same_v<decltype(&T::onCollisionEnter), decltype(&Component::onCollisionEnter)>)
    mask |= kHookCollisionEnter;
  return mask;
}
template <class T>
bool isInstanceOf(const Component& c) {
  return dynamic_cast<const T*>(&c) != nullptr;
}

class Registry {
 public:
  static Registry& global();

  // Registers T under the name its QM_COMPONENT declaration gives, with the fields
  // and operations of its bases first (idempotent).
  template <class T>
    requires DeclaresComponent<T>
  const TypeInfo& add() {
    static_assert(std::is_same_v<typename T::ReflectSelf, T>,
                  "a component derived from a declared one needs its own QM_COMPONENT(Type, Base)");
    static_assert(std::is_base_of_v<typename T::ReflectBase, T>, "QM_COMPONENT names a base the type does not derive from");
    return add<T>(std::string(T::kTypeName));
  }

  // Registers T under `name` (idempotent for the same type and name). For types
  // that a test or benchmark makes up on the spot; game and engine components
  // declare their name with QM_COMPONENT and use add<T>().
  template <class T>
  const TypeInfo& add(std::string name) {
    if (const TypeInfo* existing = find(typeid(T))) return *existing;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    info->hooks = hookMaskOf<T>();
    info->isInstance = [](const Component& c) { return isInstanceOf<T>(c); };
    if constexpr (std::is_abstract_v<T>) {
      info->create = nullptr;
    } else {
      info->create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    }
    TypeBuilder<T> builder(*info);
    if constexpr (DeclaresComponent<T>) {
      using Base = typename T::ReflectBase;
      if constexpr (!std::is_same_v<Base, Component>) {
        if constexpr (DeclaresComponent<Base>) info->base = std::string(Base::kTypeName);
        else info->base = typeNameOf(typeid(Base));
        builder.template inherit<Base>();
      }
    }
    T::reflect(builder);
    return insert(std::move(info));
  }

  StaticBuilder addStatic(std::string name);

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  const StaticInfo* findStatic(std::string_view name) const;
  // Names of every registered static class, in name order.
  std::vector<std::string> staticNames() const;
  // Runs the reset of every static class that has one, in name order: all the
  // class-wide state of the engine and the game as a new process starts with it
  // (tests, tools, and a fresh run in one process).
  void resetStatics() const;
  // Every registered type, in name order.
  std::vector<const TypeInfo*> types() const;

 private:
  const TypeInfo& insert(std::unique_ptr<TypeInfo> info);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::unordered_map<std::type_index, const TypeInfo*> byType_;
  std::map<std::string, std::unique_ptr<StaticInfo>, std::less<>> statics_;
};

}  // namespace qm
