// Scene objects: a name, a tag, a layer, a shown flag, a transform, a parent with
// children, and components. The engine owns every object of the running scene;
// template assets own their own (never active) object trees.
//
// Every component source includes this header, so it stays light: the transform
// uses the vector types and only declares the rotation (math_types.h); code that
// computes with rotations or matrices includes platform/core/math.h.

#pragma once

#include "platform/core/component.h"
#include "platform/core/math_types.h"
#include "platform/core/owned.h"
#include "platform/core/ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace qm {

class Engine;
struct TypeInfo;

class SceneObject : public Tracked {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  Engine& engine() const { return *engine_; }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int layer);  // 0..31

  // Own flag, and shown in the hierarchy (own flag, every parent shown, in the scene).
  bool shownSelf() const { return shownSelf_; }
  bool shown() const { return activeInHierarchy_; }
  void setShown(bool shown);

  // --- hierarchy ---------------------------------------------------------------------
  SceneObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  SceneObject& child(std::size_t i) const { return *children_.at(i); }
  const std::vector<Owned<SceneObject>>& children() const { return children_; }
  // Moves this object under `newParent` (nullptr: a root of its scene). With
  // `keepWorld` the world position and rotation stay as they were.
  void setParent(SceneObject* newParent, bool keepWorld = true);
  // Child at a relative path of names, "Panel/Label"; nullptr when absent.
  SceneObject* findChild(std::string_view path) const;
  // Names from the scene root, "HUD/Panel/Label".
  std::string path() const;
  bool isDescendantOf(const SceneObject& other) const;
  // In the running scene (false for template assets and objects being built).
  bool inScene() const { return inScene_; }
  // Root of a template asset: its name; empty otherwise.
  const std::string& templateName() const { return templateName_; }

  // --- transform ---------------------------------------------------------------------
  const Vec3& localPosition() const { return localPosition_; }
  // A template only so that it is compiled, and inlined, where the caller has the
  // whole Quat (math.h); this header only declares it.
  template <class Q = Quat>
  Q localRotation() const {
    return Q(localRotation_.w, localRotation_.x, localRotation_.y, localRotation_.z);
  }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    transformChanged();
  }
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    transformChanged();
  }
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(const Vec3& e);

  Vec3 position() const;
  Quat rotation() const;
  void setPosition(const Vec3& world);
  void setRotation(const Quat& world);
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 eulerAngles() const;
  void setEulerAngles(const Vec3& e);
  Vec3 forward() const;
  Vec3 up() const;
  Vec3 right() const;
  // Local-to-world matrix (translation, rotation, scale of every parent).
  glm::mat4 worldMatrix() const;
  // A number that is different from an earlier one it returned whenever the world
  // transform may have changed in between (a local transform or a parent of this
  // object or of one above it), so that a caller can skip work on what stood still.
  std::uint64_t transformStamp() const {
    position();
    return transformClears_;
  }
  // Turns the forward axis towards a world point.
  void lookAt(const Vec3& worldPoint, const Vec3& up = kUp);
  // Moves by a world-space offset.
  void translate(const Vec3& worldOffset) { setPosition(position() + worldOffset); }

  // --- components --------------------------------------------------------------------
  const std::vector<Owned<Component>>& components() const { return components_; }
  Component& addComponent(const TypeInfo& type);
  // The registered type `type`; throws std::logic_error when it is not registered.
  Component& addComponent(std::type_index type);
  template <class T>
  T& addComponent();
  Component* getComponent(std::type_index type) const;
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  // On this object or the nearest parent that has one.
  template <class T>
  T* getComponentInParent() const;
  // On this object or any descendant, depth first; hidden ones only when asked.
  template <class T>
  T* getComponentInChildren(bool includeHidden = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeHidden = false) const;

 private:
  friend class Engine;
  friend class SceneBuilder;

  // getComponentsInChildren into one list, without a list per object on the way.
  template <class T>
  void appendComponentsInChildren(std::vector<T*>& out, bool includeHidden) const;

  // World transform cache. Each world value is computed the same way as without
  // the cache and kept until the local transform or the parent of this object or
  // of any object above it changes. Every write of localPosition_, localRotation_,
  // localScale_ or parent_ must call transformChanged(). A value is only ever
  // cached after the parent's value it is built from, so an object with nothing
  // cached has nothing cached below it either, which lets the clearing stop there.
  enum : std::uint8_t { kCachedMatrix = 1, kCachedPosition = 2, kCachedRotation = 4 };
  void transformChanged() {
    if (cached_) clearTransformCache();
  }
  void clearTransformCache();

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool shownSelf_ = true;
  bool activeInHierarchy_ = false;
  bool inScene_ = false;
  bool persistent_ = false;
  bool destroyQueued_ = false;
  std::string templateName_;
  SceneObject* parent_ = nullptr;
  std::vector<Owned<SceneObject>> children_;
  std::vector<Owned<Component>> components_;
  // The rotations are kept as their four numbers (x, y, z, w) and the matrix as its
  // four columns, so that this header needs glm's vectors only.
  Vec3 localPosition_{0, 0, 0};
  Vec4 localRotation_{0, 0, 0, 1};
  Vec3 localScale_{1, 1, 1};
  mutable std::uint8_t cached_ = 0;
  // Times the cache was cleared: what position() caches rests on every parent's
  // matrix, so while it is cached every change above clears it and counts here.
  std::uint64_t transformClears_ = 0;
  mutable Vec4 worldMatrix_[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  mutable Vec3 worldPosition_{0, 0, 0};
  mutable Vec4 worldRotation_{0, 0, 0, 1};
};

// ---- template definitions -----------------------------------------------------------

template <class T>
T* SceneObject::getComponent() const {
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
T* SceneObject::getComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeHidden) const {
  if (!includeHidden && !activeInHierarchy_ && inScene_) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (const auto& c : children_) {
    if (T* t = c->getComponentInChildren<T>(includeHidden)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeHidden) const {
  std::vector<T*> out;
  appendComponentsInChildren(out, includeHidden);
  return out;
}

template <class T>
void SceneObject::appendComponentsInChildren(std::vector<T*>& out, bool includeHidden) const {
  if (!includeHidden && !activeInHierarchy_ && inScene_) return;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  for (const auto& c : children_) c->appendComponentsInChildren(out, includeHidden);
}

template <class T>
T& SceneObject::addComponent() {
  return static_cast<T&>(addComponent(std::type_index(typeid(T))));
}

}  // namespace qm
