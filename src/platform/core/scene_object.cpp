/*
 * Keeps an object's place in the tree, its transform and its components. Local position, rotation
 * and scale are what is stored; world values are worked out through the parent chain and cached
 * behind bits in cached_, which clearTransformCache drops for the object before telling its
 * children. An object is owned by its parent's children_ or, for a root of the running scene, by
 * the engine's roots_, while parent_ only points back, so setParent has to change both together.
 * Changes to the tree are reported to the engine.
 */
#include "platform/core/scene_object.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <stdexcept>

namespace qm {

namespace {
// scene_object.h keeps rotations as (x, y, z, w) and the matrix as its columns.
Quat quatOf(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }
// Mirror of quatOf: the Quat constructor takes w first, Vec4 keeps it last. The identity is
// Quat(1, 0, 0, 0) and is stored as (0, 0, 0, 1).
Vec4 numbersOf(const Quat& q) { return Vec4(q.x, q.y, q.z, q.w); }
}  // namespace

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Runs first, while the children and components still exist.
  markDead();
  // Children first, then components, so nothing outlives what it belongs to.
  children_.clear();
  components_.clear();
}

void SceneObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
  layer_ = layer;
}

void SceneObject::setShown(bool shown) {
  if (shownSelf_ == shown) return;
  shownSelf_ = shown;
  // Outside the scene the flag is only recorded.
  if (inScene_) engine_->refreshActive(*this);
}

// An object does not count as its own descendant, which is why setParent tests for itself
// separately.
bool SceneObject::isDescendantOf(const SceneObject& other) const {
  for (const SceneObject* p = parent_; p; p = p->parent_) {
    if (p == &other) return true;
  }
  return false;
}

// A null parent makes the object a root. With keepWorld the world position and rotation are
// restored, but localScale_ is left as it is, so the size can change under a scaled parent.
// Without it the local values stay and the world pose follows the new parent.
void SceneObject::setParent(SceneObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  // A cycle would make path() and the other walks along parent_ run forever.
  if (newParent == this || (newParent && newParent->isDescendantOf(*this)))
    throw std::logic_error("cannot make '" + path() + "' a child of itself or of its own child");
  if (!inScene_ || (newParent && !newParent->inScene_))
    throw std::logic_error("only objects of the running scene can change parents");

  // Read before parent_ changes; afterwards they would be computed through the new parent.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();

  Owned<SceneObject> self;
  auto& from = parent_ ? parent_->children_ : engine_->roots_;
  for (auto it = from.begin(); it != from.end(); ++it) {
    if (it->get() == this) {
      // Ownership moves out before the erase, so erasing the emptied slot does not destroy this
      // object.
      self = std::move(*it);
      from.erase(it);
      break;
    }
  }
  if (!self) throw std::logic_error("object '" + name_ + "' is not where its parent says");

  parent_ = newParent;
  transformChanged();
  (newParent ? newParent->children_ : engine_->roots_).push_back(std::move(self));
  engine_->treeChanged();
  // Becoming a root drops persistent_; moving under another parent leaves it as it was.
  if (!newParent) persistent_ = false;
  if (keepWorld) setPositionAndRotation(worldPos, worldRot);
  engine_->refreshActive(*this);
}

// Takes the first child that matches at each step. An empty path gives this object, and "A/" finds
// the same as "A".
SceneObject* SceneObject::findChild(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& c : cur->children_) {
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

// Measures first, then fills names in from the back, so the string is allocated at its final size.
// For "Hand" under "Arm" the length is 4 + 3 + 1 = 8: Hand goes in at 4, the '/' already at 3 is
// skipped, and Arm goes in at 0.
std::string SceneObject::path() const {
  std::size_t length = name_.size();
  for (const SceneObject* o = parent_; o; o = o->parent_) length += o->name_.size() + 1;
  std::string p(length, '/');
  std::size_t end = length;
  for (const SceneObject* o = this; o; o = o->parent_) {
    end -= o->name_.size();
    p.replace(end, o->name_.size(), o->name_);
    if (end > 0) --end;
  }
  return p;
}

// ---- transform ------------------------------------------------------------------------

void SceneObject::clearTransformCache() {
  cached_ = 0;
  ++transformClears_;
  // The children's world values were computed from this object's, so they are out of date too.
  for (const auto& c : children_) c->transformChanged();
}

// Scale applies first, then rotation, then translation: with scale 2 and position (5, 0, 0), the
// local point (1, 0, 0) lands at (7, 0, 0). The parent's matrix multiplies from the left, and the
// recursion fills the ancestors' caches as well.
glm::mat4 SceneObject::worldMatrix() const {
  if (cached_ & kCachedMatrix) return glm::mat4(worldMatrix_[0], worldMatrix_[1], worldMatrix_[2], worldMatrix_[3]);
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(quatOf(localRotation_)) *
                    glm::scale(glm::mat4(1.0f), localScale_);
  const glm::mat4 world = parent_ ? parent_->worldMatrix() * local : local;
  for (int c = 0; c < 4; ++c) worldMatrix_[c] = world[c];
  cached_ |= kCachedMatrix;
  return world;
}

Vec3 SceneObject::position() const {
  // For a root the bit is set without writing worldPosition_, so this branch must stay ahead of
  // the cache test; rotation() follows the same pattern.
  if (!parent_) {
    cached_ |= kCachedPosition;
    return localPosition_;
  }
  if (cached_ & kCachedPosition) return worldPosition_;
  worldPosition_ = Vec3(parent_->worldMatrix() * glm::vec4(localPosition_, 1.0f));
  cached_ |= kCachedPosition;
  return worldPosition_;
}

Quat SceneObject::rotation() const {
  if (!parent_) {
    cached_ |= kCachedRotation;
    return quatOf(localRotation_);
  }
  if (cached_ & kCachedRotation) return quatOf(worldRotation_);
  // Combines quaternions instead of reading the matrix, so scale does not enter into it.
  // Normalizing keeps rounding errors from growing down a deep chain.
  const Quat world = glm::normalize(parent_->rotation() * quatOf(localRotation_));
  worldRotation_ = numbersOf(world);
  cached_ |= kCachedRotation;
  return world;
}

void SceneObject::setPosition(const Vec3& world) {
  if (!parent_) {
    localPosition_ = world;
    transformChanged();
    return;
  }
  // Under an unrotated parent at (10, 0, 0) with scale 2, world (14, 0, 0) becomes local (2, 0,
  // 0). This needs an invertible parent matrix, so no ancestor may have a zero scale.
  localPosition_ = Vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(world, 1.0f));
  transformChanged();
}

void SceneObject::setRotation(const Quat& world) {
  localRotation_ =
      numbersOf(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : glm::normalize(world));
  transformChanged();
}

Quat SceneObject::localRotation() const { return quatOf(localRotation_); }

void SceneObject::setLocalRotation(const Quat& q) {
  localRotation_ = numbersOf(glm::normalize(q));
  transformChanged();
}

// The angles are derived, not stored, so reading them after setLocalEulerAngles can give a
// different triple for the same rotation.
Vec3 SceneObject::localEulerAngles() const { return eulerFromQuat(quatOf(localRotation_)); }

void SceneObject::setLocalEulerAngles(const Vec3& e) {
  localRotation_ = numbersOf(quatFromEuler(e));
  transformChanged();
}

Vec3 SceneObject::eulerAngles() const { return eulerFromQuat(rotation()); }
void SceneObject::setEulerAngles(const Vec3& e) { setRotation(quatFromEuler(e)); }
Vec3 SceneObject::forward() const { return rotation() * kForward; }
Vec3 SceneObject::up() const { return rotation() * kUp; }
Vec3 SceneObject::right() const { return rotation() * kRight; }

void SceneObject::setPositionAndRotation(const Vec3& p, const Quat& q) {
  setPosition(p);
  setRotation(q);
}

void SceneObject::lookAt(const Vec3& worldPoint, const Vec3& upHint) {
  const Vec3 dir = worldPoint - position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (glm::length(dir) < 1e-6f) return;
  setRotation(lookRotation(dir, upHint));
}

// ---- components -----------------------------------------------------------------------

Component& SceneObject::addComponent(const TypeInfo& type) {
  if (!type.create) throw std::logic_error("component type " + type.name + " cannot be created");
  std::unique_ptr<Component> c = type.create();
  c->object_ = this;
  c->type_ = &type;
  c->hooks_ = type.hooks;
  Component& ref = *c;
  components_.push_back(std::move(c));
  engine_->treeChanged();
  if (inScene_) engine_->componentAdded(ref);
  return ref;
}

Component& SceneObject::addComponent(std::type_index type) {
  const TypeInfo* info = Registry::global().find(type);
  if (!info) throw std::logic_error("component type is not registered: " + typeNameOf(type));
  return addComponent(*info);
}

Component* SceneObject::getComponent(std::type_index type) const {
  const TypeInfo* info = Registry::global().find(type);
  for (const auto& c : components_) {
    // The exact type test also works for unregistered types; isInstance adds components derived
    // from `type`. The first match in the order of components_ is returned, whether or not it is
    // enabled.
    if (std::type_index(typeid(*c)) == type || (info && info->isInstance(*c))) return c.get();
  }
  return nullptr;
}

}  // namespace qm
