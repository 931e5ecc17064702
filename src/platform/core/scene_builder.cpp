/*
 * Turns parsed scene and template documents into trees of SceneObjects with their components, and
 * deep-copies such trees. buildScene and buildTemplate descend through buildObject, which makes an
 * object, binds its transform and components, recurses into its children and applies overrides
 * last. A reference may name an object that is built later, so lookups passed to defer wait in
 * fixups_ until the tree is complete and roots_ is filled. An error gets its document place where
 * it is first caught: a plain DataError is wrapped by fail, while a PlacedDataError already has
 * one and passes through unchanged.
 */
#include "platform/core/scene_builder.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"

#include <unordered_set>

namespace qm {

namespace {

// "note" is accepted but not read, so a document can carry remarks. A new object entry has to be
// added here as well as read in buildObject, or documents that use it are rejected as having an
// unknown key.
const std::unordered_set<std::string_view> kObjectKeys = {"name",     "tag",        "layer",    "shown",
                                                          "position", "rotation",   "scale",    "components",
                                                          "children", "template",   "overrides", "note"};

std::string describePlace(const std::string& where) { return where.empty() ? "document" : where; }

// "object 'A/B'": computed only when a message needs it, so that deep trees load in
// linear time.
std::string objectPlace(const SceneObject& o) { return "object '" + o.path() + "'"; }

// Entries that are absent leave the object's values alone, so a template instance without
// "position" keeps the position it was copied with. Going through the setters also normalizes the
// rotation.
void bindTransform(SceneObject& obj, const Value& v) {
  NoReferenceContext none;
  if (const Value* p = v.find("position")) {
    Vec3 x;
    FieldTraits<Vec3>::load(x, *p, none);
    obj.setLocalPosition(x);
  }
  if (const Value* r = v.find("rotation")) {
    Quat q;
    FieldTraits<Quat>::load(q, *r, none);
    obj.setLocalRotation(q);
  }
  if (const Value* s = v.find("scale")) {
    Vec3 x;
    FieldTraits<Vec3>::load(x, *s, none);
    obj.setLocalScale(x);
  }
}

}  // namespace

SceneBuilder::SceneBuilder(Engine& engine, std::string file) : engine_(engine), file_(std::move(file)) {}

void SceneBuilder::fail(const std::string& where, const std::string& what) const {
  throw PlacedDataError(file_ + ": " + describePlace(where) + ": " + what);
}

// Use one builder per document: roots_ keeps its entries after the build, and resolveObject
// searches all of them.
std::vector<std::unique_ptr<SceneObject>> SceneBuilder::buildScene(const Value& document) {
  if (!document.isObject()) fail("", "a scene document is an object with an \"objects\" array");
  for (const auto& [k, v] : document.asObject()) {
    if (k != "objects" && k != "note") fail("", "unknown key '" + k + "'");
  }
  const Value* objects = document.find("objects");
  if (!objects || !objects->isArray()) fail("", "a scene document needs an \"objects\" array");
  std::vector<std::unique_ptr<SceneObject>> out;
  for (std::size_t i = 0; i < objects->asArray().size(); ++i) {
    out.push_back(buildObject(objects->asArray()[i], nullptr, [i] { return "objects[" + std::to_string(i) + "]"; }));
    // The raw pointer stays valid when `out` grows or is returned, because only the unique_ptrs
    // move, not the objects.
    roots_.push_back(out.back().get());
  }
  // Runs after the loop because a component in objects[0] may refer to something under objects[3].
  runFixups();
  return out;
}

std::unique_ptr<SceneObject> SceneBuilder::buildTemplate(const Value& document, const std::string& name) {
  if (!document.isObject()) fail("", "a template document is an object with an \"object\" entry");
  for (const auto& [k, v] : document.asObject()) {
    if (k != "object" && k != "note") fail("", "unknown key '" + k + "'");
  }
  const Value* object = document.find("object");
  if (!object) fail("", "a template document needs an \"object\" entry");
  auto root = buildObject(*object, nullptr, [] { return std::string("object"); });
  // Paths inside a template start with the root's own name, as they do in a scene, so the root
  // must be listed before the fixups run.
  roots_.push_back(root.get());
  runFixups();
  root->templateName_ = name;
  return root;
}

std::unique_ptr<SceneObject> SceneBuilder::buildObject(const Value& v, SceneObject* parent, const Place& at) {
  if (!v.isObject()) fail(at(), "an object entry must be a JSON object");
  for (const auto& [k, x] : v.asObject()) {
    if (!kObjectKeys.count(k)) fail(at(), "unknown key '" + k + "'");
  }
  std::unique_ptr<SceneObject> obj;
  bool placed = false;  // from here on, errors name the object
  try {
    const Value* tmpl = v.find("template");
    const Value* name = v.find("name");
    if (tmpl) {
      // The instance starts with the template's components and children; those listed in this
      // entry are added after them. Without a "name" it keeps the name of the template's root.
      obj = copyTree(engine_, engine_.templateAsset(tmpl->asString()));
      if (name) obj->setName(name->asString());
    } else {
      if (!name || !name->isString() || name->asString().empty()) fail(at(), "an object needs a \"name\"");
      obj = std::make_unique<SceneObject>(engine_, name->asString());
    }
    // resolveObject and findChild split paths at '/', so a name containing one could not be
    // reached. The check also covers a name taken from a template.
    if (obj->name().find('/') != std::string::npos) fail(at(), "object names cannot contain '/'");
    // The parent link must be set before objectPlace is used, since path() follows it to give the
    // full path in messages.
    obj->parent_ = parent;
    obj->transformChanged();
    placed = true;
    if (const Value* t = v.find("tag")) obj->setTag(t->asString());
    if (const Value* l = v.find("layer")) {
      const std::int64_t layer = l->asInt();
      // Checked before the cast, as 4294967297 would narrow to 1. It also keeps setLayer from
      // throwing std::out_of_range, which the handlers below do not catch and so would carry no
      // place.
      if (layer < 0 || layer > 31) fail(objectPlace(*obj), "layer " + std::to_string(layer) + " is outside 0..31");
      obj->setLayer(static_cast<int>(layer));
    }
    if (const Value* s = v.find("shown")) obj->shownSelf_ = s->asBool();
    bindTransform(*obj, v);
  } catch (const PlacedDataError&) {
    throw;
  } catch (const DataError& e) {
    fail(placed ? objectPlace(*obj) : at(), e.what());
  }

  SceneObject* self = obj.get();
  if (const Value* comps = v.find("components")) {
    if (!comps->isArray()) fail(objectPlace(*self), "\"components\" must be an array");
    for (const Value& c : comps->asArray()) bindComponent(*self, c);
  }
  if (const Value* children = v.find("children")) {
    if (!children->isArray()) fail(objectPlace(*self), "\"children\" must be an array");
    const auto& list = children->asArray();
    // A template instance may already have children, so the reserve counts both. The index in
    // "children[i]" counts document entries only, not the children that came with the template.
    obj->children_.reserve(obj->children_.size() + list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      obj->children_.push_back(buildObject(
          list[i], self, [self, i] { return objectPlace(*self) + ", children[" + std::to_string(i) + "]"; }));
    }
  }
  // Comes last so that overrides can reach the components and children this entry adds as well as
  // those of the template.
  if (const Value* overrides = v.find("overrides")) {
    if (!v.find("template")) fail(objectPlace(*self), "\"overrides\" applies to template instances only");
    applyOverrides(*obj, *overrides, objectPlace(*self));
  }
  return obj;
}

// The component joins the object only after all its fields are bound, so a bad value destroys it
// without leaving a half-loaded component in components_.
void SceneBuilder::bindComponent(SceneObject& obj, const Value& v) {
  if (!v.isObject()) fail(objectPlace(obj), "a component entry must be a JSON object");
  const Value* type = v.find("type");
  if (!type || !type->isString()) fail(objectPlace(obj), "a component entry needs a \"type\"");
  const TypeInfo* info = Registry::global().find(type->asString());
  if (!info) fail(objectPlace(obj), "unknown component type '" + type->asString() + "'");
  // `create` is empty for abstract types, which are registered but cannot be made.
  if (!info->create) fail(objectPlace(obj), "component type '" + info->name + "' cannot be placed in a scene");
  const SceneObject* o = &obj;
  const Place owner = [o, info] { return objectPlace(*o) + ", component " + info->name; };

  std::unique_ptr<Component> c = info->create();
  c->object_ = &obj;
  c->type_ = info;
  c->hooks_ = info->hooks;
  for (const auto& [key, value] : v.asObject()) {
    if (key == "type" || key == "note") continue;
    // Points at the key inside the document instead of copying it. The place may be kept with a
    // deferred fixup, which is fine because fixups run before the build call returns.
    const std::string* k = &key;
    bindField(*c, key, value, owner, [owner, k] { return owner() + ", field '" + *k + "'"; });
  }
  obj.components_.push_back(std::move(c));
}

// Paths are relative to the instance, and an empty path means its root: {"Arm/Hand": {"Timer":
// {"enabled": false}}} switches off the first Timer on Hand. A base type's name also finds a
// derived component, whose own field list is then used.
void SceneBuilder::applyOverrides(SceneObject& root, const Value& overrides, const std::string& where) {
  if (!overrides.isObject()) fail(where, "\"overrides\" must map object paths to components");
  for (const auto& [path, comps] : overrides.asObject()) {
    SceneObject* target = path.empty() ? &root : root.findChild(path);
    if (!target) fail(where, "overrides: no object '" + path + "' in the template");
    if (!comps.isObject()) fail(where, "overrides of '" + path + "' must map component types to fields");
    for (const auto& [typeName, fields] : comps.asObject()) {
      const TypeInfo* info = Registry::global().find(typeName);
      Component* c = info ? target->getComponent(info->type) : nullptr;
      if (!c) fail(where, "overrides: '" + path + "' has no " + typeName + " component");
      if (!fields.isObject()) fail(where, "overrides of " + typeName + " must map fields to values");
      for (const auto& [key, value] : fields.asObject()) {
        // Both strings are captured by value, because a deferred fixup may need the place after
        // this loop has moved on.
        const std::string owner = where + ", overrides of '" + path + "' " + typeName;
        const std::string place = where + ", override of " + (path.empty() ? std::string("root") : "'" + path + "'") +
                                  " " + typeName + "." + key;
        bindField(*c, key, value, [owner] { return owner; }, [place] { return place; });
      }
    }
  }
}

void SceneBuilder::bindField(Component& c, const std::string& key, const Value& value, const Place& owner,
                             const Place& place) {
  // Set before loading, so that a defer call made by the field's loader records this field as its
  // place.
  where_ = place;
  try {
    // Handled ahead of the reflected fields, so a component field registered as "enabled" is not
    // reachable from a document.
    if (key == "enabled") {
      c.enabled_ = value.asBool();
      return;
    }
    const FieldInfo* f = c.type().field(key);
    if (!f) fail(owner(), "unknown field '" + key + "'");
    f->load(c, value, *this);
  } catch (const PlacedDataError&) {
    throw;
  } catch (const DataError& e) {
    fail(place(), e.what());
  }
}

// Stores a copy of where_, since the next bindField overwrites it.
void SceneBuilder::defer(std::function<void()> fixup) { fixups_.push_back(Fixup{where_, std::move(fixup)}); }

void SceneBuilder::runFixups() {
  // A fixup must not call defer on this builder: growing fixups_ would invalidate the loop.
  for (Fixup& f : fixups_) {
    try {
      f.fn();
    } catch (const PlacedDataError&) {
      throw;
    } catch (const DataError& e) {
      // `where` is empty if defer was called before any field was bound, and calling an empty
      // std::function would throw.
      fail(f.where ? f.where() : std::string(), e.what());
    }
  }
  fixups_.clear();
}

// Walks one name per turn: "Root/Child/Leaf" looks for Root in roots_, Child among Root's
// children, then Leaf among Child's. Unlike findChild, which takes the first match, two siblings
// of the same name are an error here, so a document cannot silently bind to the wrong one.
SceneObject& SceneBuilder::resolveObject(std::string_view path) {
  if (path.empty()) throw DataError("an empty object path");
  std::string_view rest = path;
  const std::vector<SceneObject*>* level = &roots_;
  std::vector<SceneObject*> kids;
  SceneObject* cur = nullptr;
  std::string walked;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    SceneObject* found = nullptr;
    int matches = 0;
    for (SceneObject* o : *level) {
      if (o->name() == part) {
        if (!found) found = o;
        ++matches;
      }
    }
    const std::string here = walked.empty() ? std::string(part) : walked + "/" + std::string(part);
    if (!found) throw DataError("no object at path '" + std::string(path) + "' (nothing named '" + here + "')");
    if (matches > 1)
      throw DataError("object path '" + std::string(path) + "' is ambiguous: " + std::to_string(matches) +
                      " objects are named '" + here + "'");
    cur = found;
    walked = here;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
    kids.clear();
    for (const auto& c : cur->children()) kids.push_back(c.get());
    level = &kids;
  }
  return *cur;
}

// Gives the shared asset itself, not a copy; a change made through this reference would show up in
// instances copied later.
SceneObject& SceneBuilder::resolveTemplate(std::string_view name) {
  return const_cast<SceneObject&>(engine_.templateAsset(name));
}

// Works in two passes. The first creates the objects and components and records each original with
// its copy in `map`; the second redirects references, which has to wait because a field may point
// at an object that is copied later.
std::unique_ptr<SceneObject> SceneBuilder::copyTree(Engine& engine, const SceneObject& original) {
  CloneMap map;
  std::vector<Component*> made;
  std::function<std::unique_ptr<SceneObject>(const SceneObject&, SceneObject*)> copy =
      [&](const SceneObject& src, SceneObject* parent) {
        auto obj = std::make_unique<SceneObject>(engine, src.name());
        obj->parent_ = parent;
        // Members not listed here, such as templateName_, keep a new object's defaults, so a new
        // SceneObject member that copies should carry must be added.
        obj->tag_ = src.tag_;
        obj->layer_ = src.layer_;
        obj->shownSelf_ = src.shownSelf_;
        obj->localPosition_ = src.localPosition_;
        obj->localRotation_ = src.localRotation_;
        obj->localScale_ = src.localScale_;
        obj->transformChanged();
        map[asTracked(&src)] = obj.get();
        for (const auto& sc : src.components_) {
          const TypeInfo& info = sc->type();
          std::unique_ptr<Component> c = info.create();
          c->object_ = obj.get();
          c->type_ = &info;
          c->hooks_ = info.hooks;
          c->enabled_ = sc->enabled_;
          // After this a copied reference may still point into the original tree; the remap pass
          // below corrects it.
          for (const FieldInfo& f : info.fields) f.copy(*sc, *c);
          map[asTracked(sc.get())] = c.get();
          made.push_back(c.get());
          obj->components_.push_back(std::move(c));
        }
        for (const auto& child : src.children_) obj->children_.push_back(copy(*child, obj.get()));
        return obj;
      };
  auto root = copy(original, nullptr);
  for (Component* c : made) {
    for (const FieldInfo& f : c->type().fields) {
      if (f.remap) f.remap(*c, map);
    }
  }
  return root;
}

}  // namespace qm
