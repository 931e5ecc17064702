/*
 * Converts enum, float, rotation and reference fields to and from Value, and keeps the
 * descriptions of component types and static classes that can be looked up by name. Templates in
 * the header come here for work that needs complete types or shared tables. Two function-local
 * singletons hold the state: the enum table and the global Registry. An enumeration must be
 * registered before a field of that type is loaded or saved, because enumInfo throws otherwise.
 * Bad data raises DataError, while registration mistakes raise std::logic_error.
 */
#include "platform/core/reflection.h"

#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

#include <limits>

#include <charconv>
#include <cxxabi.h>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace qm {

namespace {

// Built on first call, so registration can run during static initialisation whatever the order of
// source files.
std::unordered_map<std::type_index, EnumInfo>& enumTable() {
  static std::unordered_map<std::type_index, EnumInfo> table;
  return table;
}

}  // namespace

// ---- enumerations ---------------------------------------------------------------------

std::string EnumInfo::nameOf(std::int64_t v) const {
  // When two names share a number, the one listed first is returned.
  for (const auto& [n, x] : values) {
    if (x == v) return n;
  }
  return std::to_string(v);
}

std::int64_t EnumInfo::parse(const Value& v) const {
  if (v.isString()) {
    for (const auto& [n, x] : values) {
      if (n == v.asString()) return x;
    }
    std::string names;
    for (const auto& [n, x] : values) names += (names.empty() ? "" : ", ") + n;
    throw DataError("'" + v.asString() + "' is not a value of " + name + " (" + names + ")");
  }
  if (v.isNumber()) {
    // A number must equal a listed value exactly: with values 1 and 2 registered, 3 is rejected
    // rather than taken as a combination.
    const std::int64_t i = v.asInt();
    for (const auto& [n, x] : values) {
      if (x == i) return x;
    }
    throw DataError(std::to_string(i) + " is not a value of " + name);
  }
  throw DataError("expected a value name of " + name + ", found " + std::string(v.kindName()));
}

const EnumInfo& enumInfo(std::type_index type) {
  auto& t = enumTable();
  auto it = t.find(type);
  if (it == t.end()) throw std::logic_error("enumeration is not registered: " + typeNameOf(type));
  return it->second;
}

std::string enumTypeName(std::type_index type) {
  auto& t = enumTable();
  auto it = t.find(type);
  // Only descriptive text is built here, so an unregistered type gets a generic word where
  // enumInfo would throw.
  if (it == t.end()) return "enum";
  std::string s = it->second.name + " (";
  for (std::size_t i = 0; i < it->second.values.size(); ++i) s += (i ? " | " : "") + it->second.values[i].first;
  return s + ")";
}

void registerEnumInfo(std::type_index type, EnumInfo info) { enumTable().insert_or_assign(type, std::move(info)); }

// ---- values ---------------------------------------------------------------------------

Value floatToValue(float f) {
  // Whole numbers read best as integers ("4", not "4.0").
  if (std::isfinite(f) && std::floor(f) == f && std::abs(f) < 2147483648.0f)
    return Value(static_cast<std::int64_t>(f));
  // Goes through the shortest decimal text so the double carries no float noise: 0.1f becomes
  // "0.1" and then the double 0.1, where a direct cast would give 0.10000000149011612.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, res.ptr, d);
  return Value(d);
}

float toSingle(double d) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  // Half a unit in the last place above the largest float: anything below it rounds
  // down to the largest float, anything from it on rounds to infinity.
  constexpr double kRoundsToInfinity = kLargest + 0x1p103;
  if (!std::isfinite(d) || std::abs(d) >= kRoundsToInfinity) throw DataError("number out of range for a 32-bit float");
  // Converting a double beyond the largest float is undefined in C++, so the narrow band that
  // still rounds down is clamped first. 3.4028235e+38 lies just above the exact maximum and lands
  // here; copysign keeps negative input negative.
  if (std::abs(d) > kLargest) return static_cast<float>(std::copysign(kLargest, d));
  return static_cast<float>(d);
}

// Needs n consecutive floats at `out`. The length is checked before anything is written, but an
// entry that fails to convert leaves the earlier ones already stored.
void loadFloats(float* out, std::size_t n, const Value& v) {
  if (!v.isArray() || v.asArray().size() != n)
    throw DataError("expected an array of " + std::to_string(n) + " numbers, found " +
                    (v.isArray() ? "an array of " + std::to_string(v.asArray().size()) : std::string(v.kindName())));
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = toSingle(v.asArray()[i].asDouble());
  }
}

Value saveFloats(const float* in, std::size_t n) {
  Value::Array a;
  for (std::size_t i = 0; i < n; ++i) a.push_back(floatToValue(in[i]));
  return Value(std::move(a));
}

void FieldTraits<Quat>::load(Quat& out, const Value& v, BindContext&) {
  // Loading into a local first leaves `out` unchanged when the value is malformed.
  Vec3 e;
  loadFloats(&e.x, 3, v);
  out = quatFromEuler(e);
}

Value FieldTraits<Quat>::save(const Quat& q) {
  const Vec3 e = eulerFromQuat(q);
  return saveFloats(&e.x, 3);
}

// ---- references -----------------------------------------------------------------------

const Tracked* asTracked(const SceneObject* o) { return o; }
const Tracked* asTracked(const Component* c) { return c; }
// Gives nullptr when the tracked thing is not a SceneObject.
SceneObject* asSceneObject(Tracked* t) { return dynamic_cast<SceneObject*>(t); }
Component* asComponent(Tracked* t) { return dynamic_cast<Component*>(t); }
Ref<SceneObject> objectRef(SceneObject* o) { return Ref<SceneObject>(o); }

const SceneObject* ownerOf(const Component& c) { return &c.object(); }

Tracked* cloneOf(const CloneMap& m, const Tracked* original) {
  auto it = m.find(original);
  // Remapping treats nullptr as "leave alone", so references to objects outside the copied
  // template keep their original target.
  return it == m.end() ? nullptr : it->second;
}

// Takes a plain function pointer so that componentOn can stay a template in a header that sees
// only a declaration of SceneObject.
Component* firstComponentWhere(SceneObject& o, bool (*test)(const Component&)) {
  for (const auto& c : o.components()) {
    if (test(*c)) return c.get();
  }
  return nullptr;
}

std::string typeNameOf(std::type_index type) {
  if (const TypeInfo* info = Registry::global().find(type)) return info->name;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && demangled ? demangled : type.name();
  // __cxa_demangle allocates its result with malloc and leaves it to the caller. `out` already has
  // its own copy, and freeing nullptr is harmless.
  std::free(demangled);
  return out;
}

Value referenceValue(const SceneObject* target) {
  if (!target) return Value();
  const SceneObject* root = target;
  while (root->parent()) root = root->parent();
  // A named template root means the target belongs to a template, so it is saved relative to that
  // root instead of as a scene path.
  if (!root->templateName().empty()) {
    Value v = Value::object();
    v.set("template", root->templateName());
    if (target != root) {
      std::string rel;
      // Builds the path from the leaf upwards, leaving out the root. For Hand under Arm under the
      // root, `rel` goes from "Hand" to "Arm/Hand".
      for (const SceneObject* o = target; o != root; o = o->parent()) rel = o->name() + (rel.empty() ? "" : "/") + rel;
      v.set("path", rel);
    }
    return v;
  }
  return Value(target->path());
}

std::string objectPath(const SceneObject& o) { return o.path(); }

void loadReference(const Value& v, BindContext& ctx, SmallFunction<void(SceneObject*)> assign) {
  if (v.isNull()) {
    assign(nullptr);
    return;
  }
  if (v.isString()) {
    std::string path = v.asString();
    // Only scene paths wait; null and template references are assigned at once. The closure holds
    // `ctx` by reference, and `assign` usually refers to the field being filled, so both must
    // still be in place when it runs. This is why the vector loader resizes before loading its
    // entries.
    ctx.defer([&ctx, path = std::move(path), assign = std::move(assign)] { assign(&ctx.resolveObject(path)); });
    return;
  }
  if (v.isObject()) {
    const Value* t = v.find("template");
    if (t && t->isString()) {
      // Rejecting other keys stops a misspelt "path" from silently selecting the template's root.
      for (const auto& [k, x] : v.asObject()) {
        if (k != "template" && k != "path") throw DataError("unknown key '" + k + "' in a template reference");
      }
      SceneObject& root = ctx.resolveTemplate(t->asString());
      SceneObject* target = &root;
      if (const Value* p = v.find("path")) {
        target = root.findChild(p->asString());
        if (!target) throw DataError("template '" + t->asString() + "' has no object '" + p->asString() + "'");
      }
      assign(target);
      return;
    }
  }
  throw DataError("expected null, an object path or {\"template\": name}, found " + v.toJson());
}

// Null references still load under this context, since loadReference handles them without asking
// it.
SceneObject& NoReferenceContext::resolveObject(std::string_view path) {
  throw DataError("no object can be named here ('" + std::string(path) + "')");
}

SceneObject& NoReferenceContext::resolveTemplate(std::string_view name) {
  throw DataError("no template can be named here ('" + std::string(name) + "')");
}

// ---- type information -----------------------------------------------------------------

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields) {
    if (f.name == n) return &f;
  }
  return nullptr;
}

// Operation names are not checked for duplicates when added, so the earliest one added wins.
const OpInfo* TypeInfo::op(std::string_view n) const {
  for (const auto& o : ops) {
    if (o.name == n) return &o;
  }
  return nullptr;
}

const StaticOp* StaticInfo::op(std::string_view n) const {
  for (const auto& o : ops) {
    if (o.name == n) return &o;
  }
  return nullptr;
}

const StaticField* StaticInfo::field(std::string_view n) const {
  for (const auto& f : fields) {
    if (f.name == n) return &f;
  }
  return nullptr;
}

// These four helpers let TypeBuilder work in the header, where TypeInfo is only declared.
void addFieldInfo(TypeInfo& info, FieldInfo field) { info.fields.push_back(std::move(field)); }
void addOpInfo(TypeInfo& info, OpInfo op) { info.ops.push_back(std::move(op)); }
std::size_t fieldCount(const TypeInfo& info) { return info.fields.size(); }
std::size_t opCount(const TypeInfo& info) { return info.ops.size(); }

// Entries that already have a declaring base keep it, so nested inheritance marks correctly. If
// B's reflect inherits A, A's fields are marked first, and the outer call for B fills in only
// those still empty.
void markDeclaredBy(TypeInfo& info, std::size_t fieldsBefore, std::size_t opsBefore, const std::string& from) {
  for (std::size_t i = fieldsBefore; i < info.fields.size(); ++i) {
    if (info.fields[i].from.empty()) info.fields[i].from = from;
  }
  for (std::size_t i = opsBefore; i < info.ops.size(); ++i) {
    if (info.ops[i].from.empty()) info.ops[i].from = from;
  }
}

void checkFieldName(const TypeInfo& info, const std::string& name) {
  // These keys have a meaning of their own on a component entry of scene data.
  if (name == "type" || name == "enabled" || name == "note")
    throw std::logic_error(info.name + ": field name '" + name + "' is reserved");
  // Inherited fields are in the same list, so a type cannot reuse a field name of its base either.
  if (info.field(name)) throw std::logic_error(info.name + ": field '" + name + "' registered twice");
}

Registry& Registry::global() {
  static Registry registry;
  return registry;
}

const TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> info) {
  // Checked before either map is touched, so a duplicate name leaves the registry unchanged.
  if (byName_.count(info->name)) throw std::logic_error("two component types named " + info->name);
  const TypeInfo& ref = *info;
  // byName_ owns the description and byType_ only points to it. The raw pointer has to be taken
  // before the move below empties `info`.
  byType_[info->type] = info.get();
  byName_.emplace(info->name, std::move(info));
  return ref;
}

StaticBuilder Registry::addStatic(std::string name) {
  // The map keeps its own copy of the key, so `name` can still be moved from below. Registering
  // again reuses the same StaticInfo object, so pointers to it stay valid, but pointers to its old
  // fields and operations do not.
  auto& slot = statics_[name];
  if (!slot) {
    slot = std::make_unique<StaticInfo>();
    slot->name = std::move(name);
  } else {
    slot->fields.clear();  // registering again replaces the lists
    slot->ops.clear();
    // Without this, a new registration that sets no reset would keep running the old one.
    slot->reset = nullptr;
  }
  return StaticBuilder(*slot);
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const StaticInfo* Registry::findStatic(std::string_view name) const {
  auto it = statics_.find(name);
  return it == statics_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Registry::staticNames() const {
  std::vector<std::string> out;
  for (const auto& [n, s] : statics_) out.push_back(n);
  return out;
}

void Registry::resetStatics() const {
  for (const auto& [n, s] : statics_) {
    // The reset function is optional; classes without one are skipped.
    if (s->reset) s->reset();
  }
}

// The pointers are borrowed: the registry keeps ownership of the descriptions.
std::vector<const TypeInfo*> Registry::types() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [n, t] : byName_) out.push_back(t.get());
  return out;
}

}  // namespace qm
