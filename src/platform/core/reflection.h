#pragma once
// The description of component types: for each type, its configuration fields and
// its operations, listed once beside the component's code (a static `reflect` function).
// That one list loads scene data, copies template objects, answers the automation
// console and binds buttons, toggles and sliders to operations by name.
//
//   class Timer : public Component {
//     QM_COMPONENT(Timer, Component)   // the registered name and the base, once
//     ...
//   };
//   void Timer::reflect(TypeBuilder<Timer>& t) {   // in Timer.cpp
//     t.field("timerLabel", &Timer::timerLabel)
//      .op("resetTime", &Timer::resetTime)
//      .op("getStars", &Timer::getStars);
//   }
//   r.add<Timer>();   // in the folder's registration list
//
// The base's fields and operations come first, by themselves.
//
// This header is what a component's reflect() needs and stays light; the registry
// itself, the binding contexts, map fields and static classes are in registry.h.

#include "platform/core/component.h"
#include "platform/core/math_types.h"
#include "platform/core/ref.h"
#include "platform/core/small_function.h"
#include "platform/core/value.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace qm {

class Component;
class SceneObject;
struct TypeInfo;

// Where a value is bound and how its references are found (platform/core/registry.h).
class BindContext;
// Original object or component -> its copy, while a template is copied (registry.h).
struct CloneMap;

// How one field type reads from and writes to a Value. Specialised below for every
// type a component may expose.
template <class T, class Enable = void>
struct FieldTraits;

// ---- enumerations --------------------------------------------------------------

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, std::int64_t>> values;
  std::string nameOf(std::int64_t v) const;
  // Accepts a value name or its number; throws DataError otherwise.
  std::int64_t parse(const Value& v) const;
};

const EnumInfo& enumInfo(std::type_index type);  // throws std::logic_error when unregistered
void registerEnumInfo(std::type_index type, EnumInfo info);

template <class E>
void registerEnum(std::string name, std::vector<std::pair<std::string, E>> values) {
  EnumInfo info{std::move(name), {}};
  for (auto& [n, v] : values) info.values.emplace_back(std::move(n), static_cast<std::int64_t>(v));
  registerEnumInfo(typeid(E), std::move(info));
}

// ---- scalar fields -------------------------------------------------------------

template <>
struct FieldTraits<bool> {
  static void load(bool& out, const Value& v, BindContext&) { out = v.asBool(); }
  static Value save(const bool& b) { return Value(b); }
};

template <>
struct FieldTraits<std::int32_t> {
  static void load(std::int32_t& out, const Value& v, BindContext&) {
    const std::int64_t i = v.asInt();
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
      throw DataError("integer " + std::to_string(i) + " does not fit in 32 bits");
    out = static_cast<std::int32_t>(i);
  }
  static Value save(const std::int32_t& i) { return Value(std::int64_t{i}); }
};

template <>
struct FieldTraits<std::int64_t> {
  static void load(std::int64_t& out, const Value& v, BindContext&) { out = v.asInt(); }
  static Value save(const std::int64_t& i) { return Value(i); }
};

// Floats are written with the shortest text that reads back to the same float.
Value floatToValue(float f);
// The 32-bit float nearest to `d`; throws DataError when that is no finite float
// (so "3.4028235e+38", the largest float as printed, reads back to it).
float toSingle(double d);

template <>
struct FieldTraits<float> {
  static void load(float& out, const Value& v, BindContext&) { out = toSingle(v.asDouble()); }
  static Value save(const float& f) { return floatToValue(f); }
};

template <>
struct FieldTraits<double> {
  static void load(double& out, const Value& v, BindContext&) { out = v.asDouble(); }
  static Value save(const double& d) { return Value(d); }
};

template <>
struct FieldTraits<std::string> {
  static void load(std::string& out, const Value& v, BindContext&) { out = v.asString(); }
  static Value save(const std::string& s) { return Value(s); }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void load(E& out, const Value& v, BindContext&) { out = static_cast<E>(enumInfo(typeid(E)).parse(v)); }
  static Value save(const E& e) { return Value(enumInfo(typeid(E)).nameOf(static_cast<std::int64_t>(e))); }
};

// Vectors are arrays of numbers; rotations are Euler angles in degrees.
void loadFloats(float* out, std::size_t n, const Value& v);
Value saveFloats(const float* in, std::size_t n);

template <>
struct FieldTraits<Vec2> {
  static void load(Vec2& out, const Value& v, BindContext&) { loadFloats(&out.x, 2, v); }
  static Value save(const Vec2& x) { return saveFloats(&x.x, 2); }
};
template <>
struct FieldTraits<Vec3> {
  static void load(Vec3& out, const Value& v, BindContext&) { loadFloats(&out.x, 3, v); }
  static Value save(const Vec3& x) { return saveFloats(&x.x, 3); }
};
template <>
struct FieldTraits<Vec4> {
  static void load(Vec4& out, const Value& v, BindContext&) { loadFloats(&out.x, 4, v); }
  static Value save(const Vec4& x) { return saveFloats(&x.x, 4); }
};
template <>
struct FieldTraits<Quat> {
  static void load(Quat& out, const Value& v, BindContext&);
  static Value save(const Quat& q);
};

// ---- containers ----------------------------------------------------------------

template <class T>
concept HasRemap = requires(T& t, const CloneMap& m) { FieldTraits<T>::remap(t, m); };

template <class T>
struct FieldTraits<std::vector<T>> {
  static void load(std::vector<T>& out, const Value& v, BindContext& ctx) {
    const auto& a = v.asArray();
    out.clear();
    out.resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      try {
        FieldTraits<T>::load(out[i], a[i], ctx);
      } catch (const DataError& e) {
        throw DataError("entry " + std::to_string(i) + ": " + e.what());
      }
    }
  }
  static Value save(const std::vector<T>& in) {
    Value::Array a;
    a.reserve(in.size());
    for (const T& e : in) a.push_back(FieldTraits<T>::save(e));
    return Value(std::move(a));
  }
  static void remap(std::vector<T>& v, const CloneMap& m)
    requires HasRemap<T>
  {
    for (T& e : v) FieldTraits<T>::remap(e, m);
  }
};

// ---- references ----------------------------------------------------------------

// Conversions between the tracked base and the two kinds of target, for code that
// sees only declarations of SceneObject and Component.
const Tracked* asTracked(const SceneObject* o);
const Tracked* asTracked(const Component* c);
SceneObject* asSceneObject(Tracked* t);
Ref<SceneObject> objectRef(SceneObject* o);
Component* asComponent(Tracked* t);

// The copy of `original` while a template is copied; nullptr when it was not copied.
Tracked* cloneOf(const CloneMap& m, const Tracked* original);

// Path of an object for saving a reference: "Root/Child" for scene objects,
// {"template": name} for a template asset's root.
Value referenceValue(const SceneObject* target);
// The first component on `o` that passes `test`, nullptr when none does.
Component* firstComponentWhere(SceneObject& o, bool (*test)(const Component&));
template <class T>
T* componentOn(SceneObject& o) {
  return static_cast<T*>(
      firstComponentWhere(o, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }));
}
std::string objectPath(const SceneObject& o);

// Resolves a reference value: null, "Path/To/Object" or {"template": "Name"}. Paths
// are resolved once the whole document exists; `assign` receives the object.
void loadReference(const Value& v, BindContext& ctx, SmallFunction<void(SceneObject*)> assign);

template <>
struct FieldTraits<Ref<SceneObject>> {
  static void load(Ref<SceneObject>& out, const Value& v, BindContext& ctx) {
    out.reset();
    loadReference(v, ctx, [&out](SceneObject* o) { out = objectRef(o); });
  }
  static Value save(const Ref<SceneObject>& r) { return referenceValue(r.get()); }
  static void remap(Ref<SceneObject>& r, const CloneMap& m) {
    if (!r) return;
    if (Tracked* copy = cloneOf(m, asTracked(r.get()))) r = objectRef(asSceneObject(copy));
  }
};

const SceneObject* ownerOf(const Component& c);
std::string typeNameOf(std::type_index type);

template <class T>
  requires std::derived_from<T, Component>
struct FieldTraits<Ref<T>> {
  static void load(Ref<T>& out, const Value& v, BindContext& ctx) {
    out.reset();
    loadReference(v, ctx, [&out](SceneObject* o) {
      if (!o) return;
      T* c = componentOn<T>(*o);
      if (!c) throw DataError("object '" + objectPath(*o) + "' has no " + typeNameOf(typeid(T)) + " component");
      out = Ref<T>(c);
    });
  }
  static Value save(const Ref<T>& r) { return referenceValue(r ? ownerOf(*r.get()) : nullptr); }
  static void remap(Ref<T>& r, const CloneMap& m) {
    if (!r) return;
    if (Tracked* copy = cloneOf(m, asTracked(r.get()))) r = Ref<T>(dynamic_cast<T*>(asComponent(copy)));
  }
};

// ---- type names, for the type reference ------------------------------------------

// "GAME_MODES (FREE | LEVEL | ...)" for a registered enumeration, "enum" otherwise.
std::string enumTypeName(std::type_index type);

namespace detail {
template <class T>
struct RefTarget {};
template <class T>
struct RefTarget<Ref<T>> {
  using type = T;
};
template <class T>
concept IsVector = std::is_same_v<T, std::vector<typename T::value_type>>;
}  // namespace detail

// How the type reference names a field or argument type. A FieldTraits of its own
// names its type with a static typeName().
template <class T>
std::string fieldTypeName() {
  if constexpr (requires { FieldTraits<T>::typeName(); }) return FieldTraits<T>::typeName();
  else if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "int";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "long";
  else if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, double>) return "double";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else if constexpr (std::is_same_v<T, Vec2>) return "vec2";
  else if constexpr (std::is_same_v<T, Vec3>) return "vec3";
  else if constexpr (std::is_same_v<T, Vec4>) return "vec4";
  else if constexpr (std::is_same_v<T, Quat>) return "rotation";
  else if constexpr (std::is_enum_v<T>) return enumTypeName(typeid(T));
  else if constexpr (std::is_same_v<T, Ref<SceneObject>>) return "object";
  else if constexpr (requires { typename detail::RefTarget<T>::type; })
    return "ref " + typeNameOf(typeid(typename detail::RefTarget<T>::type));
  else if constexpr (detail::IsVector<T>) return "list of " + fieldTypeName<typename T::value_type>();
  else return "value";
}

// ---- type information ----------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::string (*typeName)() = nullptr;  // for the type reference
  std::string from;                     // the base that declares it; empty for the type's own
  SmallFunction<void(Component&, const Value&, BindContext&)> load;
  SmallFunction<Value(const Component&)> save;
  SmallFunction<void(const Component& from, Component& to)> copy;
  SmallFunction<void(Component&, const CloneMap&)> remap;  // empty for plain values
  std::optional<std::type_index> enumType;                 // set for enumeration fields
};

struct OpInfo {
  std::string name;
  std::size_t arity = 0;
  std::string (*signature)() = nullptr;  // "(int, string) -> bool", for the type reference
  std::string from;                      // the base that declares it; empty for the type's own
  // Arguments are converted like field values; the result is null for void.
  SmallFunction<Value(Component&, const std::vector<Value>&, BindContext&)> call;
};

// What TypeBuilder adds to a type's description (TypeInfo, in registry.h).
void addFieldInfo(TypeInfo& info, FieldInfo field);
void addOpInfo(TypeInfo& info, OpInfo op);
std::size_t fieldCount(const TypeInfo& info);
std::size_t opCount(const TypeInfo& info);
// Names `from` as the declaring base of the fields and operations added since the
// counts given that name none yet.
void markDeclaredBy(TypeInfo& info, std::size_t fieldsBefore, std::size_t opsBefore, const std::string& from);

namespace detail {

template <class Fn>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<A...>;
};

template <class Arg>
std::decay_t<Arg> convertArg(const Value& v, BindContext& ctx) {
  std::decay_t<Arg> out{};
  FieldTraits<std::decay_t<Arg>>::load(out, v, ctx);
  return out;
}

template <class R>
Value resultValue(R&& r) {
  return FieldTraits<std::decay_t<R>>::save(r);
}

// Calls `fn` on `self` with the arguments converted to its parameter types.
template <class T, class Fn, std::size_t... I>
Value callWith(T& self, Fn fn, const std::vector<Value>& args, BindContext& ctx, std::index_sequence<I...>) {
  using Traits = MemberTraits<Fn>;
  using R = typename Traits::Result;
  if constexpr (std::is_void_v<R>) {
    (self.*fn)(convertArg<std::tuple_element_t<I, typename Traits::Args>>(args[I], ctx)...);
    return Value();
  } else {
    return resultValue((self.*fn)(convertArg<std::tuple_element_t<I, typename Traits::Args>>(args[I], ctx)...));
  }
}

}  // namespace detail

// A type that states its registered name and base with QM_COMPONENT.
template <class T>
concept DeclaresComponent = requires {
  typename T::ReflectBase;
  typename T::ReflectSelf;
  { T::kTypeName } -> std::convertible_to<std::string_view>;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A configuration field bound from scene data and readable/writable by name.
  template <class C, class F>
    requires std::derived_from<T, C>
  TypeBuilder& field(std::string name, F C::*member) {
    checkName(name);
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = &fieldTypeName<F>;
    f.load = [member](Component& c, const Value& v, BindContext& ctx) {
      FieldTraits<F>::load(self(c).*member, v, ctx);
    };
    f.save = [member](const Component& c) { return FieldTraits<F>::save(self(c).*member); };
    f.copy = [member](const Component& from, Component& to) { self(to).*member = self(from).*member; };
    if constexpr (HasRemap<F>) {
      f.remap = [member](Component& c, const CloneMap& m) { FieldTraits<F>::remap(self(c).*member, m); };
    }
    if constexpr (std::is_enum_v<F>) f.enumType = std::type_index(typeid(F));
    addFieldInfo(info_, std::move(f));
    return *this;
  }

  // A field reached through a getter and a setter (for values with rules, such as a
  // fill amount that clamps).
  template <class F>
  TypeBuilder& property(std::string name, F (T::*getter)() const, void (T::*setter)(F)) {
    checkName(name);
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = &fieldTypeName<std::decay_t<F>>;
    f.load = [getter, setter](Component& c, const Value& v, BindContext& ctx) {
      std::decay_t<F> tmp = (self(c).*getter)();
      FieldTraits<std::decay_t<F>>::load(tmp, v, ctx);
      (self(c).*setter)(tmp);
    };
    f.save = [getter](const Component& c) { return FieldTraits<std::decay_t<F>>::save((self(c).*getter)()); };
    f.copy = [getter, setter](const Component& from, Component& to) { (self(to).*setter)((self(from).*getter)()); };
    if constexpr (std::is_enum_v<std::decay_t<F>>) f.enumType = std::type_index(typeid(std::decay_t<F>));
    addFieldInfo(info_, std::move(f));
    return *this;
  }

  // An operation callable by name, with arguments given as text or values.
  template <class C, class R, class... Args>
    requires std::derived_from<T, C>
  TypeBuilder& op(std::string name, R (C::*fn)(Args...)) {
    return addOp<R, Args...>(std::move(name), [fn](Component& c, const std::vector<Value>& args, BindContext& ctx) {
      return detail::callWith<C>(static_cast<C&>(self(c)), fn, args, ctx, std::index_sequence_for<Args...>{});
    });
  }
  template <class C, class R, class... Args>
    requires std::derived_from<T, C>
  TypeBuilder& op(std::string name, R (C::*fn)(Args...) const) {
    return addOp<R, Args...>(std::move(name), [fn](Component& c, const std::vector<Value>& args, BindContext& ctx) {
      return detail::callWith<const C>(static_cast<const C&>(self(c)), fn, args, ctx,
                                       std::index_sequence_for<Args...>{});
    });
  }

  // Includes the fields and operations of a base class, and of its own declared
  // bases first. Types declared with QM_COMPONENT get their base's fields without it.
  template <class B>
    requires std::derived_from<T, B>
  TypeBuilder& inherit() {
    if constexpr (DeclaresComponent<B>) {
      using Up = typename B::ReflectBase;
      if constexpr (!std::is_same_v<Up, Component>) inherit<Up>();
    }
    const std::size_t fieldsBefore = fieldCount(info_), opsBefore = opCount(info_);
    TypeBuilder<B> base(info_);
    B::reflect(base);
    // What B added is B's own unless a base of B declared it.
    std::string from;
    if constexpr (DeclaresComponent<B>) from = std::string(B::kTypeName);
    else from = typeNameOf(typeid(B));
    markDeclaredBy(info_, fieldsBefore, opsBefore, from);
    return *this;
  }

 private:
  template <class Result, class... Args>
  static std::string opSignature() {
    std::string s = "(";
    bool first = true;
    ((s += (first ? "" : ", ") + fieldTypeName<std::decay_t<Args>>(), first = false), ...);
    s += ")";
    if constexpr (!std::is_void_v<Result>) s += " -> " + fieldTypeName<std::decay_t<Result>>();
    return s;
  }

  template <class R, class... Args, class Invoke>
  TypeBuilder& addOp(std::string name, Invoke invoke) {
    OpInfo o;
    o.name = std::move(name);
    o.arity = sizeof...(Args);
    o.signature = &opSignature<R, Args...>;
    o.call = [invoke](Component& c, const std::vector<Value>& args, BindContext& ctx) -> Value {
      if (args.size() != sizeof...(Args))
        throw DataError("takes " + std::to_string(sizeof...(Args)) + " argument(s), given " +
                        std::to_string(args.size()));
      return invoke(c, args, ctx);
    };
    addOpInfo(info_, std::move(o));
    return *this;
  }
  static T& self(Component& c) { return static_cast<T&>(c); }
  static const T& self(const Component& c) { return static_cast<const T&>(c); }
  void checkName(const std::string& name);
  TypeInfo& info_;
};

void checkFieldName(const TypeInfo& info, const std::string& name);

template <class T>
void TypeBuilder<T>::checkName(const std::string& name) {
  checkFieldName(info_, name);
}

}  // namespace qm
