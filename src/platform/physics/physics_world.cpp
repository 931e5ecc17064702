// The physics world on Bullet: bodies, colliders, the step, events and queries.
// Everything Bullet stays in this file.

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btAabbUtil2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace qm {

namespace physics_detail {

// What a Bullet collision object's user pointer points at.
struct Owner {
  enum Kind { kBody, kCollider } kind;
  explicit Owner(Kind k) : kind(k) {}
};

struct Pose {
  Vec3 p{0, 0, 0};
  Quat q{1, 0, 0, 0};
  bool operator==(const Pose& o) const { return p == o.p && q == o.q; }
  Vec3 operator*(const Vec3& x) const { return p + q * x; }
  Pose operator*(const Pose& o) const { return {p + q * o.p, q * o.q}; }
};

struct BodyEntry;

struct ColliderEntry : Owner {
  ColliderEntry() : Owner(kCollider) {}
  Collider* collider = nullptr;
  std::uint64_t serial = 0;
  BodyEntry* body = nullptr;  // the body it moves with; nullptr when static
  bool trigger = false;
  bool placed = false;     // in its final place: a body's compound or its own object
  bool unusable = false;   // a mesh or height field under a body, or a broken mesh
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::vector<float> heights;
  Vec3 shapeOffset{0, 0, 0};  // shape origin relative to the collider's pose (height fields)
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  bool inWorld = false;
  Pose local;  // on a body: the shape's pose in the body object's frame
  Pose world;  // static: the shape's pose when last synced
  float volume = 0;
};

struct BodyEntry : Owner {
  BodyEntry() : Owner(kBody) {}
  RigidBody* body = nullptr;
  std::uint64_t serial = 0;
  int id = 0;
  bool dirty = true;
  bool inWorld = false;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;
  std::unique_ptr<btRigidBody> rb;
  std::vector<ColliderEntry*> solids;
  std::vector<ColliderEntry*> triggers;
  Vec3 com{0, 0, 0};  // centre of mass in the object's frame
  btVector3 inertia{1, 1, 1};
  Pose last;          // the object's pose as the body last saw or wrote it
  btVector3 anchor{0, 0, 0};
  btQuaternion anchorRotation{0, 0, 0, 1};
  Vec3 preStepVelocity{0, 0, 0};
};

}  // namespace physics_detail

using physics_detail::BodyEntry;
using physics_detail::ColliderEntry;
using physics_detail::Owner;
using physics_detail::Pose;

namespace {

// Broadphase groups: statics never pair with statics.
constexpr int kGroupBodySolid = 1;
constexpr int kGroupBodyTrigger = 2;
constexpr int kGroupStaticSolid = 4;
constexpr int kGroupStaticTrigger = 8;
constexpr int kMaskBody = kGroupBodySolid | kGroupBodyTrigger | kGroupStaticSolid | kGroupStaticTrigger;
constexpr int kMaskStatic = kGroupBodySolid | kGroupBodyTrigger;

// Solid shapes closer than this count as touching (m).
constexpr float kTouchDistance = 0.01f;

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 qv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat qq(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform bt(const Pose& p) { return btTransform(bt(p.q), bt(p.p)); }

Pose objectPose(const SceneObject& o) { return {o.position(), o.rotation()}; }

// Pose of a point frame given in `o`'s local space, in the frame of `stop` (an
// ancestor, or the world for nullptr); `scale` receives the scale on the way.
Pose chainPose(const SceneObject& o, const SceneObject* stop, Vec3 localPoint, Vec3& scale) {
  Pose pose{localPoint, Quat(1, 0, 0, 0)};
  scale = Vec3(1, 1, 1);
  for (const SceneObject* c = &o; c && c != stop; c = c->parent()) {
    pose.p = c->localPosition() + c->localRotation() * (c->localScale() * pose.p);
    pose.q = c->localRotation() * pose.q;
    scale *= c->localScale();
  }
  pose.q = glm::normalize(pose.q);
  return pose;
}

Vec3 worldScale(const SceneObject& o) {
  Vec3 s(1, 1, 1);
  for (const SceneObject* c = &o; c; c = c->parent()) s *= c->localScale();
  return s;
}

float dampingFor(float drag, double dt) {
  // Bullet scales velocity by (1 - damping)^dt; we want 1 / (1 + drag dt) per step.
  if (!(drag > 0)) return 0.0f;
  const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * dt);
  return static_cast<float>(std::clamp(1.0 - std::pow(perStep, 1.0 / dt), 0.0, 1.0));
}

// Pairs are never made between two colliders of the same body.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return o0->getUserIndex() < 0 || o0->getUserIndex() != o1->getUserIndex();
  }
};

struct TriggerPhase {
  enum Kind { kEnter, kStay, kExit, kCollide };
};

struct ContactData {
  std::vector<ContactPoint> points;  // seen from side a; normals point towards a
  Vec3 relativeVelocity{0, 0, 0};    // b minus a
  Vec3 impulse{0, 0, 0};             // on a
};

struct Side {
  Ref<Collider> collider;
  Ref<RigidBody> body;
};

struct Event {
  TriggerPhase::Kind kind;
  Side a, b;
  std::shared_ptr<ContactData> contact;
};

struct PairState {
  std::uint64_t lo, hi;
  bool trigger;
  ColliderEntry* a;
  ColliderEntry* b;
  Ref<RigidBody> bodyA, bodyB;
  bool operator<(const PairState& o) const {
    if (lo != o.lo) return lo < o.lo;
    if (hi != o.hi) return hi < o.hi;
    return trigger < o.trigger;
  }
  bool sameKey(const PairState& o) const { return lo == o.lo && hi == o.hi && trigger == o.trigger; }
};

struct FoundPoint {
  PairState key;
  Vec3 point;
  Vec3 normal;  // towards key.a
  float distance;
  float impulse;
  std::size_t order;  // place of discovery, so that sorting keeps discovery order within a pair
};

}  // namespace

// ---------------------------------------------------------------------------------

struct PhysicsWorld::Impl {
  Engine& engine;
  Vec3 gravity{0, -9.81f, 0};
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  PairFilter filter;

  std::uint64_t nextSerial = 1;
  int nextBodyId = 0;
  std::map<std::uint64_t, std::unique_ptr<ColliderEntry>> colliders;
  std::map<std::uint64_t, std::unique_ptr<BodyEntry>> bodies;
  bool structureDirty = false;
  bool rebuildWorld = true;
  std::uint64_t steps = 0;

  std::vector<PairState> pairs;  // sorted
  std::vector<Event> queue;
  bool delivering = false;

  explicit Impl(Engine& e) : engine(e) {}
  ~Impl() { destroyWorld(); }

  double stepLength() const { return engine.clock().fixedDeltaTime; }

  // --- the Bullet world ---------------------------------------------------------
  void destroyWorld() {
    if (!world) return;
    for (auto& [s, b] : bodies) {
      if (b->inWorld) world->removeRigidBody(b->rb.get());
      b->inWorld = false;
    }
    for (auto& [s, c] : colliders) {
      if (c->inWorld) world->removeCollisionObject(c->object.get());
      c->inWorld = false;
    }
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
  }

  void makeWorld() {
    destroyWorld();
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(bt(gravity));
    world->setForceUpdateAllAabbs(false);
    steps = 0;
    // Everything is placed again, in the order it became active.
    for (auto& [s, b] : bodies) b->dirty = true;
    for (auto& [s, c] : colliders) c->placed = false;
    structureDirty = true;
  }

  void ensure() {
    if (rebuildWorld) {
      rebuildWorld = false;
      makeWorld();
    }
    if (structureDirty) resolve();
  }

  // --- structure ------------------------------------------------------------------
  static RigidBody* ownerBodyOf(const Collider& c) {
    for (const SceneObject* o = &c.object(); o; o = o->parent()) {
      for (const auto& comp : o->components()) {
        if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->isActive()) return rb;
      }
    }
    return nullptr;
  }

  void removeObject(ColliderEntry& c) {
    if (c.inWorld && world) world->removeCollisionObject(c.object.get());
    c.inWorld = false;
    c.object.reset();
  }

  void takeBodyOut(BodyEntry& b) {
    if (b.inWorld && world) world->removeRigidBody(b.rb.get());
    b.inWorld = false;
  }

  // Takes a collider out of wherever it is now.
  void detach(ColliderEntry& c) {
    if (c.body && !c.trigger && c.placed) {
      BodyEntry& b = *c.body;
      takeBodyOut(b);
      if (b.compound && c.shape) b.compound->removeChildShape(c.shape.get());
      b.dirty = true;
    }
    removeObject(c);
    c.placed = false;
  }

  void resolve() {
    structureDirty = false;
    for (auto& [s, c] : colliders) {
      RigidBody* want = ownerBodyOf(*c->collider);
      BodyEntry* wantEntry = want ? want->entry_ : nullptr;
      const bool trig = c->collider->isTrigger();
      if (wantEntry != c->body || trig != c->trigger || !c->placed) {
        detach(*c);
        c->body = wantEntry;
        c->trigger = trig;
        if (wantEntry) wantEntry->dirty = true;
      }
    }
    for (auto& [s, b] : bodies) {
      if (b->dirty) rebuildBody(*b);
    }
    for (auto& [s, c] : colliders) {
      if (!c->placed) place(*c);
    }
  }

  // Builds the collider's Bullet shape for a world scale; false if it has none.
  bool buildShape(ColliderEntry& c, Vec3 scale) {
    c.shape.reset();
    c.meshInterface.reset();
    c.shapeOffset = Vec3(0);
    const Vec3 s = glm::abs(scale);
    Collider& col = *c.collider;
    switch (col.shape()) {
      case ColliderShape::Box: {
        const Vec3 half = glm::max(glm::abs(static_cast<BoxCollider&>(col).size()) * s * 0.5f, Vec3(0.005f));
        c.shape = std::make_unique<btBoxShape>(bt(half));
        c.volume = 8 * half.x * half.y * half.z;
        return true;
      }
      case ColliderShape::Sphere: {
        const float r = std::max(static_cast<SphereCollider&>(col).radius() * std::max({s.x, s.y, s.z}), 0.005f);
        c.shape = std::make_unique<btSphereShape>(r);
        c.volume = 4.18879f * r * r * r;
        return true;
      }
      case ColliderShape::Capsule: {
        auto& cap = static_cast<CapsuleCollider&>(col);
        const int axis = std::clamp(cap.direction(), 0, 2);
        const float along = s[axis];
        const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        const float r = std::max(cap.radius() * across, 0.005f);
        const float cyl = std::max(cap.height() * along - 2 * r, 0.0f);
        if (axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (axis == 1) c.shape = std::make_unique<btCapsuleShape>(r, cyl);
        else c.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
        c.volume = 3.14159265f * r * r * cyl + 4.18879f * r * r * r;
        return true;
      }
      case ColliderShape::Mesh: {
        auto& mesh = static_cast<MeshCollider&>(col);
        const auto& v = mesh.vertices();
        const auto& t = mesh.triangles();
        if (t.empty() || t.size() % 3 != 0) return warn(c, "needs three vertex indices per triangle");
        for (std::int32_t i : t) {
          if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return warn(c, "has a vertex index out of range");
        }
        c.meshVertices.clear();
        for (const Vec3& p : v) {
          const Vec3 q = (p + col.center()) * scale;
          c.meshVertices.insert(c.meshVertices.end(), {q.x, q.y, q.z});
        }
        c.meshIndices.assign(t.begin(), t.end());
        c.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(v.size()), c.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
        c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshInterface.get(), true);
        c.volume = 0;
        return true;
      }
      case ColliderShape::HeightField: {
        auto& hf = static_cast<HeightFieldCollider&>(col);
        const int cols = hf.columns(), rows = hf.rows();
        if (cols < 2 || rows < 2 || hf.heights().size() != static_cast<std::size_t>(cols) * rows)
          return warn(c, "needs columns x rows heights (at least 2 x 2)");
        c.heights = hf.heights();
        const auto [lo, hi] = std::minmax_element(c.heights.begin(), c.heights.end());
        const float minH = *lo, maxH = *hi;
        auto shape = std::make_unique<btHeightfieldTerrainShape>(cols, rows, c.heights.data(), minH, maxH, 1, false);
        shape->setLocalScaling(btVector3(hf.spacing() * s.x, s.y, hf.spacing() * s.z));
        // Bullet centres the field on its bounds; ours starts at the origin.
        c.shapeOffset = Vec3((cols - 1) * hf.spacing() * s.x * 0.5f, (minH + maxH) * 0.5f * s.y,
                             (rows - 1) * hf.spacing() * s.z * 0.5f);
        c.shape = std::move(shape);
        c.volume = 0;
        return true;
      }
    }
    return false;
  }

  bool warn(ColliderEntry& c, const std::string& what) {
    engine.log().warning(describeComponent(*c.collider) + " " + what + "; it is ignored");
    return false;
  }

  void rebuildBody(BodyEntry& b) {
    b.dirty = false;
    takeBodyOut(b);
    RigidBody& body = *b.body;
    const SceneObject& obj = body.object();
    const Pose pose = objectPose(obj);
    const Vec3 bodyScale = worldScale(obj);

    b.solids.clear();
    b.triggers.clear();
    for (auto& [s, c] : colliders) {
      if (c->body != &b) continue;
      (c->trigger ? b.triggers : b.solids).push_back(c.get());
    }

    std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
    std::vector<ColliderEntry*> solids;
    float totalVolume = 0;
    Vec3 weighted(0);
    for (ColliderEntry* c : b.solids) {
      const ColliderShape kind = c->collider->shape();
      if (kind == ColliderShape::Mesh || kind == ColliderShape::HeightField) {
        if (!c->unusable) warn(*c, "is on a rigid body (only boxes, spheres and capsules move)");
        c->unusable = true;
        c->placed = true;
        continue;
      }
      Vec3 scale;
      Pose rel = chainPose(c->collider->object(), &obj, c->collider->center(), scale);
      rel.p *= bodyScale;
      scale *= bodyScale;
      c->local = rel;
      c->unusable = !buildShape(*c, scale);
      c->placed = true;
      if (c->unusable) continue;
      solids.push_back(c);
      totalVolume += c->volume;
      weighted += c->volume * rel.p;
    }
    b.solids = solids;
    for (ColliderEntry* c : b.triggers) {
      Vec3 scale;
      Pose rel = chainPose(c->collider->object(), &obj, c->collider->center(), scale);
      rel.p *= bodyScale;
      c->local = rel;
      c->placed = false;  // placed as its own object, after the body
      removeObject(*c);
      c->unusable = !buildShape(*c, scale * bodyScale);
    }

    if (body.automaticCenterOfMass()) {
      b.com = totalVolume > 0 ? weighted / totalVolume : Vec3(0);
    } else {
      b.com = body.centerOfMass();
    }

    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    const float mass = body.mass();
    glm::mat3 inertia(0.0f);
    float friction = 0, restitution = 0;
    for (ColliderEntry* c : b.solids) {
      const Pose childPose{c->local.p - b.com, c->local.q};
      b.compound->addChildShape(bt(childPose), c->shape.get());
      const float m = totalVolume > 0 ? mass * c->volume / totalVolume : mass / static_cast<float>(b.solids.size());
      btVector3 li(0, 0, 0);
      c->shape->calculateLocalInertia(m, li);
      const glm::mat3 r = glm::mat3_cast(c->local.q);
      const glm::mat3 local(glm::vec3(li.x(), 0, 0), glm::vec3(0, li.y(), 0), glm::vec3(0, 0, li.z()));
      const Vec3 d = childPose.p;
      inertia += r * local * glm::transpose(r) + m * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
      friction += c->collider->friction();
      restitution += c->collider->bounciness();
    }
    btCollisionShape* shape = b.compound.get();
    if (b.solids.empty()) {
      b.placeholder = std::make_unique<btSphereShape>(0.05f);
      shape = b.placeholder.get();
      inertia = glm::mat3(mass * 0.1f);
      friction = 0.5f;
    } else {
      friction /= static_cast<float>(b.solids.size());
      restitution /= static_cast<float>(b.solids.size());
    }
    b.inertia = btVector3(std::max(inertia[0][0], 1e-4f * mass), std::max(inertia[1][1], 1e-4f * mass),
                          std::max(inertia[2][2], 1e-4f * mass));

    const btTransform t = bt(Pose{pose * b.com, pose.q});
    if (!b.rb) {
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, b.inertia);
      info.m_startWorldTransform = t;
      b.rb = std::make_unique<btRigidBody>(info);
      const Vec3 v = body.velocity_, w = body.angularVelocity_;
      b.rb->setLinearVelocity(bt(v));
      b.rb->setAngularVelocity(bt(w));
    } else {
      b.rb->setCollisionShape(shape);
      b.rb->setWorldTransform(t);
      b.rb->setInterpolationWorldTransform(t);
    }
    b.rb->setUserPointer(static_cast<Owner*>(&b));
    b.rb->setUserIndex(b.id);
    b.rb->setFriction(friction);
    b.rb->setRestitution(restitution);
    oldCompound.reset();
    b.last = pose;
    setAnchor(b);
    applyMode(b);
  }

  void setAnchor(BodyEntry& b) {
    b.anchor = b.rb->getWorldTransform().getOrigin();
    b.anchorRotation = b.rb->getWorldTransform().getRotation();
  }

  // Mass, kinematic switch, gravity, drag and constraints. The kinematic switch
  // takes the body out of the world and adds it again, as Bullet wants.
  void applyMode(BodyEntry& b, bool readd = true) {
    if (readd) takeBodyOut(b);
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    if (body.isKinematic()) {
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
      rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      rb.setMassProps(body.mass(), b.inertia);
      rb.updateInertiaTensor();
      rb.forceActivationState(body.sleepAllowed() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
      rb.activate(true);
    }
    rb.setFlags(body.useGravity() ? 0 : BT_DISABLE_WORLD_GRAVITY);
    rb.setDamping(dampingFor(body.drag(), stepLength()), dampingFor(body.angularDrag(), stepLength()));
    const int m = body.constraints();
    rb.setLinearFactor(btVector3(m & kFreezePositionX ? 0 : 1, m & kFreezePositionY ? 0 : 1, m & kFreezePositionZ ? 0 : 1));
    rb.setAngularFactor(btVector3(m & kFreezeRotationX ? 0 : 1, m & kFreezeRotationY ? 0 : 1, m & kFreezeRotationZ ? 0 : 1));
    const btVector3 lf = rb.getLinearFactor(), af = rb.getAngularFactor();
    rb.setLinearVelocity(rb.getLinearVelocity() * lf);
    rb.setAngularVelocity(rb.getAngularVelocity() * af);
    if (world && !b.inWorld) {
      world->addRigidBody(&rb, kGroupBodySolid, b.solids.empty() ? 0 : kMaskBody);
      b.inWorld = true;
    }
    rb.setGravity(body.useGravity() && !body.isKinematic() ? bt(gravity) : btVector3(0, 0, 0));
    mirror(b);
  }

  void place(ColliderEntry& c) {
    c.placed = true;
    if (c.unusable && c.body) return;
    if (c.body && !c.trigger) return;  // part of the body's compound
    int group, mask, flags;
    Pose pose;
    c.object = std::make_unique<btCollisionObject>();
    if (c.body) {
      if (!c.shape) return;
      pose = bodyObjectPose(*c.body) * c.local;
      group = kGroupBodyTrigger;
      mask = kMaskBody;
      flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
      c.object->setUserIndex(c.body->id);
      c.object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      Vec3 scale;
      pose = staticPose(c, scale);
      c.unusable = !buildShape(c, scale);
      if (c.unusable) {
        c.object.reset();
        return;
      }
      c.world = pose;
      group = c.trigger ? kGroupStaticTrigger : kGroupStaticSolid;
      mask = kMaskStatic;
      flags = btCollisionObject::CF_STATIC_OBJECT | (c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
      c.object->setUserIndex(-1);
      c.object->forceActivationState(ISLAND_SLEEPING);
    }
    c.object->setCollisionShape(c.shape.get());
    c.object->setCollisionFlags(flags);
    c.object->setWorldTransform(shapeTransform(c, pose));
    c.object->setFriction(c.collider->friction());
    c.object->setRestitution(c.collider->bounciness());
    c.object->setUserPointer(static_cast<Owner*>(&c));
    if (world) {
      world->addCollisionObject(c.object.get(), group, mask);
      c.inWorld = true;
    }
  }

  // A static collider's pose in the world; a mesh carries its centre in its vertices.
  static Pose staticPose(const ColliderEntry& c, Vec3& scale) {
    const bool mesh = c.collider->shape() == ColliderShape::Mesh;
    return chainPose(c.collider->object(), nullptr, mesh ? Vec3(0) : c.collider->center(), scale);
  }

  static btTransform shapeTransform(const ColliderEntry& c, const Pose& pose) {
    return bt(Pose{pose.p + pose.q * c.shapeOffset, pose.q});
  }

  // The body's object pose as the simulation has it.
  static Pose bodyObjectPose(const BodyEntry& b) {
    const btTransform& t = b.rb->getWorldTransform();
    const Quat q = qq(t.getRotation());
    return {qv(t.getOrigin()) - q * b.com, q};
  }

  void mirror(BodyEntry& b) {
    b.body->velocity_ = qv(b.rb->getLinearVelocity());
    b.body->angularVelocity_ = qv(b.rb->getAngularVelocity());
  }

  // --- registration -----------------------------------------------------------------
  void addCollider(Collider& c) {
    if (c.entry_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->serial = nextSerial++;
    c.entry_ = e.get();
    colliders.emplace(e->serial, std::move(e));
    structureDirty = true;
  }

  void addBody(RigidBody& b) {
    if (b.entry_) return;
    auto e = std::make_unique<BodyEntry>();
    e->body = &b;
    e->serial = nextSerial++;
    e->id = nextBodyId++;
    b.entry_ = e.get();
    bodies.emplace(e->serial, std::move(e));
    structureDirty = true;
  }

  void removeCollider(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    purgePairs(e);
    detach(*e);
    c.entry_ = nullptr;
    colliders.erase(e->serial);
    structureDirty = true;
  }

  void removeBody(RigidBody& b) {
    BodyEntry* e = b.entry_;
    if (!e) return;
    // A body that comes back starts from rest.
    b.velocity_ = Vec3(0);
    b.angularVelocity_ = Vec3(0);
    takeBodyOut(*e);
    for (auto& [s, c] : colliders) {
      if (c->body != e) continue;
      removeObject(*c);
      c->body = nullptr;
      c->placed = false;
    }
    for (PairState& p : pairs) {
      if (p.bodyA.get() == &b) p.bodyA.reset();
      if (p.bodyB.get() == &b) p.bodyB.reset();
    }
    b.entry_ = nullptr;
    bodies.erase(e->serial);
    structureDirty = true;
  }

  void purgePairs(ColliderEntry* e) {
    auto gone = [&](const PairState& p) { return p.a == e || p.b == e; };
    for (const PairState& p : pairs) {
      if (gone(p) && p.trigger) {
        queue.push_back(Event{TriggerPhase::kExit, Side{p.a->collider, p.bodyA}, Side{p.b->collider, p.bodyB}, {}});
      }
    }
    std::erase_if(pairs, gone);
  }

  // --- the step ---------------------------------------------------------------------
  void sync() {
    for (auto& [s, bp] : bodies) {
      BodyEntry& b = *bp;
      if (!b.inWorld) continue;
      const Pose now = objectPose(b.body->object());
      if (b.body->isKinematic()) {
        const btTransform t = bt(Pose{now * b.com, now.q});
        b.rb->setWorldTransform(t);
        b.last = now;
      } else if (!(now == b.last)) {
        const btTransform t = bt(Pose{now * b.com, now.q});
        b.rb->setWorldTransform(t);
        b.rb->setInterpolationWorldTransform(t);
        b.rb->activate(true);
        world->updateSingleAabb(b.rb.get());
        b.last = now;
        setAnchor(b);
      }
      b.preStepVelocity = qv(b.rb->getLinearVelocity());
      if (!b.triggers.empty()) {
        const Pose pose = bodyObjectPose(b);
        for (ColliderEntry* c : b.triggers) {
          if (c->inWorld) c->object->setWorldTransform(shapeTransform(*c, pose * c->local));
        }
      }
    }
    for (auto& [s, cp] : colliders) {
      ColliderEntry& c = *cp;
      if (c.body || !c.inWorld) continue;
      Vec3 scale;
      const Pose pose = staticPose(c, scale);
      if (pose == c.world) continue;
      c.world = pose;
      c.object->setWorldTransform(shapeTransform(c, pose));
      world->updateSingleAabb(c.object.get());
    }
  }

  void writeBack() {
    for (auto& [s, bp] : bodies) {
      BodyEntry& b = *bp;
      if (!b.inWorld || b.body->isKinematic()) {
        if (b.inWorld) mirror(b);
        continue;
      }
      btRigidBody& rb = *b.rb;
      const int m = b.body->constraints();
      if (m & kFreezePosition) {
        btTransform t = rb.getWorldTransform();
        btVector3 o = t.getOrigin(), v = rb.getLinearVelocity();
        for (int axis = 0; axis < 3; ++axis) {
          if (m & (kFreezePositionX << axis)) {
            o[axis] = b.anchor[axis];
            v[axis] = 0;
          }
        }
        t.setOrigin(o);
        rb.setWorldTransform(t);
        rb.setLinearVelocity(v);
      }
      if (m & kFreezeRotation) {
        btVector3 w = rb.getAngularVelocity();
        for (int axis = 0; axis < 3; ++axis) {
          if (m & (kFreezeRotationX << axis)) w[axis] = 0;
        }
        rb.setAngularVelocity(w);
      }
      if ((m & kFreezeRotation) == kFreezeRotation) {
        btTransform t = rb.getWorldTransform();
        t.setRotation(b.anchorRotation);
        rb.setWorldTransform(t);
        rb.setAngularVelocity(btVector3(0, 0, 0));
      }
      if (!rb.isActive()) {
        mirror(b);
        continue;
      }
      SceneObject& obj = b.body->object();
      const Pose pose = bodyObjectPose(b);
      obj.setPositionAndRotation(pose.p, pose.q);
      b.last = objectPose(obj);
      mirror(b);
    }
  }

  void step(double dt) {
    ensure();
    deliver();
    sync();
    world->stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    ++steps;
    writeBack();
    world->updateAabbs();
    collect();
    deliver();
  }

  ColliderEntry* colliderAt(const btCollisionObject* o, int index) {
    auto* owner = static_cast<Owner*>(o->getUserPointer());
    if (!owner) return nullptr;
    if (owner->kind == Owner::kCollider) return static_cast<ColliderEntry*>(owner);
    auto* b = static_cast<BodyEntry*>(owner);
    if (b->solids.empty()) return nullptr;
    if (index >= 0 && static_cast<std::size_t>(index) < b->solids.size()) return b->solids[static_cast<std::size_t>(index)];
    return b->solids.front();
  }

  static bool dynamicSide(const ColliderEntry& c) { return c.body && !c.body->body->isKinematic(); }

  std::vector<FoundPoint> foundPoints;  // scratch of collect
  std::vector<PairState> nowPairs;      // scratch of collect
  std::vector<std::pair<std::size_t, std::size_t>> nowRanges;  // each pair's points in foundPoints

  void collect() {
    std::vector<FoundPoint>& found = foundPoints;
    found.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      const int n = m->getNumContacts();
      for (int j = 0; j < n; ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        ColliderEntry* a = colliderAt(m->getBody0(), pt.m_index0);
        ColliderEntry* b = colliderAt(m->getBody1(), pt.m_index1);
        if (!a || !b || a == b) continue;
        const bool trig = a->trigger || b->trigger;
        const float d = pt.getDistance();
        if (trig) {
          if (d >= 0) continue;
          if (!a->body && !b->body) continue;
        } else {
          if (d > kTouchDistance) continue;
          if (!dynamicSide(*a) && !dynamicSide(*b)) continue;
        }
        Vec3 normal = qv(pt.m_normalWorldOnB);
        if (a->serial > b->serial) {
          std::swap(a, b);
          normal = -normal;
        }
        FoundPoint f;
        f.key = PairState{a->serial, b->serial, trig, a, b, {}, {}};
        f.point = (qv(pt.getPositionWorldOnA()) + qv(pt.getPositionWorldOnB())) * 0.5f;
        f.normal = normal;
        f.distance = d;
        f.impulse = pt.getAppliedImpulse();
        f.order = found.size();
        found.push_back(f);
      }
    }
    // Ordered by pair, and within a pair in discovery order (the order is a total
    // one, so an unstable sort gives the same sequence a stable one would).
    std::sort(found.begin(), found.end(), [](const FoundPoint& x, const FoundPoint& y) {
      if (x.key < y.key) return true;
      if (y.key < x.key) return false;
      return x.order < y.order;
    });

    std::vector<PairState>& now = nowPairs;
    now.clear();
    nowRanges.clear();
    for (std::size_t i = 0; i < found.size();) {
      std::size_t j = i;
      PairState p = found[i].key;
      p.bodyA = p.a->body ? Ref<RigidBody>(p.a->body->body) : Ref<RigidBody>();
      p.bodyB = p.b->body ? Ref<RigidBody>(p.b->body->body) : Ref<RigidBody>();
      while (j < found.size() && found[j].key.sameKey(p)) ++j;
      now.push_back(p);
      nowRanges.emplace_back(i, j);
      i = j;
    }
    // The contact of a solid pair, needed only by the step the pair starts touching.
    auto contactOf = [&](std::size_t pairIndex) {
      const PairState& p = now[pairIndex];
      std::shared_ptr<ContactData> data;
      if (p.trigger) return data;
      data = std::make_shared<ContactData>();
      const auto [from, to] = nowRanges[pairIndex];
      for (std::size_t j = from; j < to; ++j) {
        data->points.push_back(
            ContactPoint{found[j].point, found[j].normal, found[j].distance, p.a->collider, p.b->collider});
        data->impulse += found[j].normal * found[j].impulse;
      }
      const Vec3 va = p.a->body ? p.a->body->preStepVelocity : Vec3(0);
      const Vec3 vb = p.b->body ? p.b->body->preStepVelocity : Vec3(0);
      data->relativeVelocity = vb - va;
      return data;
    };

    // Compare with the pairs of the previous step (both sorted).
    std::size_t i = 0, k = 0;
    while (i < now.size() || k < pairs.size()) {
      const bool takeNew = k >= pairs.size() || (i < now.size() && now[i] < pairs[k]);
      const bool takeOld = i >= now.size() || (k < pairs.size() && pairs[k] < now[i]);
      if (takeNew) {
        const PairState& p = now[i];
        queue.push_back(Event{p.trigger ? TriggerPhase::kEnter : TriggerPhase::kCollide,
                              Side{p.a->collider, p.bodyA}, Side{p.b->collider, p.bodyB}, contactOf(i)});
        ++i;
      } else if (takeOld) {
        const PairState& p = pairs[k];
        if (p.trigger)
          queue.push_back(Event{TriggerPhase::kExit, Side{p.a->collider, p.bodyA}, Side{p.b->collider, p.bodyB}, {}});
        ++k;
      } else {
        const PairState& p = now[i];
        if (p.trigger)
          queue.push_back(Event{TriggerPhase::kStay, Side{p.a->collider, p.bodyA}, Side{p.b->collider, p.bodyB}, {}});
        ++i;
        ++k;
      }
    }
    pairs.swap(now);
  }

  // --- delivery -------------------------------------------------------------------
  void deliver() {
    if (delivering) return;
    delivering = true;
    for (std::size_t i = 0; i < queue.size(); ++i) {
      Event e = queue[i];
      send(e, false);
      send(e, true);
    }
    queue.clear();
    delivering = false;
  }

  void send(const Event& e, bool flip) {
    const Side& self = flip ? e.b : e.a;
    const Side& other = flip ? e.a : e.b;
    Collider* sc = self.collider.get();
    Collider* oc = other.collider.get();
    if (!sc || !oc) return;
    SceneObject* targets[2] = {&sc->object(), nullptr};
    if (RigidBody* rb = self.body.get(); rb && &rb->object() != &sc->object()) targets[1] = &rb->object();

    Collision collision;
    if (e.kind == TriggerPhase::kCollide && e.contact) {
      collision.collider = oc;
      collision.rigidbody = other.body.get();
      collision.thisCollider = sc;
      const float sign = flip ? -1.0f : 1.0f;
      collision.relativeVelocity = e.contact->relativeVelocity * sign;
      collision.impulse = e.contact->impulse * sign;
      for (const ContactPoint& p : e.contact->points) {
        collision.contacts.push_back(ContactPoint{p.point, p.normal * sign, p.separation, sc, oc});
      }
    }
    for (SceneObject* target : targets) {
      if (!target) continue;
      // The receivers as they are before the first call (a component added by a
      // call waits for the next event); most objects have few, kept on the stack.
      constexpr std::size_t kInlineReceivers = 8;
      Ref<Component> inlineReceivers[kInlineReceivers];
      std::vector<Ref<Component>> heapReceivers;
      const std::size_t count = target->components().size();
      Ref<Component>* receivers = inlineReceivers;
      if (count > kInlineReceivers) {
        heapReceivers.resize(count);
        receivers = heapReceivers.data();
      }
      for (std::size_t i = 0; i < count; ++i) receivers[i] = Ref<Component>(target->components()[i].get());
      for (std::size_t i = 0; i < count; ++i) {
        Component* c = receivers[i].get();
        if (!c || !c->isActive()) continue;
        Collider* otherNow = other.collider.get();
        if (!otherNow) return;
        switch (e.kind) {
          case TriggerPhase::kEnter:
            engine.guarded(*c, "onTriggerEnter", [&] { c->onTriggerEnter(*otherNow); });
            break;
          case TriggerPhase::kStay:
            engine.guarded(*c, "onTriggerStay", [&] { c->onTriggerStay(*otherNow); });
            break;
          case TriggerPhase::kExit:
            engine.guarded(*c, "onTriggerExit", [&] { c->onTriggerExit(*otherNow); });
            break;
          case TriggerPhase::kCollide:
            engine.guarded(*c, "onCollisionEnter", [&] { c->onCollisionEnter(collision); });
            break;
        }
      }
    }
  }

  // --- queries ----------------------------------------------------------------------
  // Ray tests are exact for boxes, spheres and capsules (Bullet's convex ray cast
  // is off by centimetres on large boxes, which a suspension feels); meshes and
  // height fields use Bullet's triangle ray test, which is exact.
  struct RayHit {
    float t = 0;
    Vec3 normal{0, 1, 0};
  };

  static bool rayBox(const btVector3& half, const btTransform& xf, const Vec3& o, const Vec3& d, float tMax,
                     RayHit& out) {
    const glm::mat3 basis = glm::mat3_cast(qq(xf.getRotation()));
    const glm::mat3 inv = glm::transpose(basis);
    const Vec3 lo = inv * (o - qv(xf.getOrigin()));
    const Vec3 ld = inv * d;
    float tmin = -1e30f, tmax = 1e30f;
    int axis = -1;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
      const float h = half[i];
      if (std::abs(ld[i]) < 1e-9f) {
        if (lo[i] < -h || lo[i] > h) return false;
        continue;
      }
      float t1 = (-h - lo[i]) / ld[i], t2 = (h - lo[i]) / ld[i];
      float s = -1;
      if (t1 > t2) {
        std::swap(t1, t2);
        s = 1;
      }
      if (t1 > tmin) {
        tmin = t1;
        axis = i;
        sign = s;
      }
      tmax = std::min(tmax, t2);
      if (tmin > tmax) return false;
    }
    if (axis < 0 || tmin < 0 || tmin > tMax) return false;  // starting inside counts as no hit
    Vec3 n(0);
    n[axis] = sign;
    out.t = tmin;
    out.normal = basis * n;
    return true;
  }

  static bool raySphere(const Vec3& c, float r, const Vec3& o, const Vec3& d, float tMax, RayHit& out) {
    const Vec3 m = o - c;
    const float b = glm::dot(m, d);
    const float cc = glm::dot(m, m) - r * r;
    if (cc <= 0) return false;  // inside
    const float disc = b * b - cc;
    if (disc < 0 || b > 0) return false;
    const float t = -b - std::sqrt(disc);
    if (t < 0 || t > tMax) return false;
    out.t = t;
    out.normal = glm::normalize(o + d * t - c);
    return true;
  }

  static bool rayCapsule(const btCapsuleShape& cap, const btTransform& xf, const Vec3& o, const Vec3& d, float tMax,
                         RayHit& out) {
    const int up = cap.getUpAxis();
    const float r = cap.getRadius(), half = cap.getHalfHeight();
    btVector3 axisLocal(0, 0, 0);
    axisLocal[up] = 1;
    const Vec3 axis = qv(xf.getBasis() * axisLocal);
    const Vec3 c = qv(xf.getOrigin());
    const Vec3 a = c - axis * half, b = c + axis * half;
    bool any = false;
    RayHit best;
    best.t = tMax;
    RayHit h;
    if (raySphere(a, r, o, d, best.t, h)) best = h, any = true;
    if (raySphere(b, r, o, d, best.t, h)) best = h, any = true;
    // The cylinder between the caps.
    const Vec3 m = o - a;
    const float len = 2 * half;
    if (len > 0) {
      const Vec3 dp = d - axis * glm::dot(d, axis);
      const Vec3 mp = m - axis * glm::dot(m, axis);
      const float A = glm::dot(dp, dp), B = 2 * glm::dot(dp, mp), C = glm::dot(mp, mp) - r * r;
      if (A > 1e-12f && C > 0) {
        const float disc = B * B - 4 * A * C;
        if (disc >= 0) {
          const float t = (-B - std::sqrt(disc)) / (2 * A);
          const float along = glm::dot(m + d * t, axis);
          if (t >= 0 && t < best.t && along >= 0 && along <= len) {
            best.t = t;
            best.normal = glm::normalize((m + d * t) - axis * along);
            any = true;
          }
        }
      }
    }
    if (any) out = best;
    return any;
  }

  // The nearest hit of the ray (origin, unit direction) on one shape, or false.
  static bool rayShape(const btCollisionShape* shape, const btTransform& xf, const Vec3& o, const Vec3& d, float tMax,
                       RayHit& out, int& child, const btCollisionObject* obj) {
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        return rayBox(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), xf, o, d, tMax, out);
      case SPHERE_SHAPE_PROXYTYPE:
        return raySphere(qv(xf.getOrigin()), static_cast<const btSphereShape*>(shape)->getRadius(), o, d, tMax, out);
      case CAPSULE_SHAPE_PROXYTYPE:
        return rayCapsule(*static_cast<const btCapsuleShape*>(shape), xf, o, d, tMax, out);
      case COMPOUND_SHAPE_PROXYTYPE: {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        bool any = false;
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
          RayHit h;
          int ignored = -1;
          const btTransform cx = xf * compound->getChildTransform(i);
          if (rayShape(compound->getChildShape(i), cx, o, d, any ? out.t : tMax, h, ignored, obj)) {
            out = h;
            child = i;
            any = true;
          }
        }
        return any;
      }
      default: {
        // Meshes and height fields: Bullet's triangle ray test.
        const btVector3 from = bt(o), to = bt(o + d * tMax);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion(0, 0, 0, 1), from),
                                        btTransform(btQuaternion(0, 0, 0, 1), to), const_cast<btCollisionObject*>(obj),
                                        shape, xf, cb);
        if (!cb.hasHit()) return false;
        out.t = cb.m_closestHitFraction * tMax;
        out.normal = glm::normalize(qv(cb.m_hitNormalWorld));
        if (glm::dot(out.normal, d) > 0) out.normal = -out.normal;
        return true;
      }
    }
  }

  // A ray as the broadphase tests it against its tree's boxes.
  struct BroadRay {
    btVector3 from;
    btVector3 inverse;
    unsigned int signs[3];
    float lambdaMax;
  };

  static BroadRay broadRay(const Vec3& origin, const Vec3& d, float maxDistance) {
    BroadRay r;
    r.from = bt(origin);
    const btVector3 dir = bt(d);
    for (int i = 0; i < 3; ++i) {
      r.inverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
      r.signs[i] = r.inverse[i] < 0;
    }
    r.lambdaMax = maxDistance;
    return r;
  }

  // The broadphase's own test of a ray against a tree box (as btDbvt's ray test).
  static bool rayMeetsBox(const BroadRay& r, const btDbvtVolume& v) {
    const btVector3 bounds[2] = {v.Mins(), v.Maxs()};
    btScalar tmin = 1.f;
    return btRayAabb2(r.from, r.inverse, r.signs, bounds, tmin, 0.f, r.lambdaMax);
  }

  std::vector<const btCollisionObject*> rayFound;  // scratch of raycast
  std::vector<std::vector<const btCollisionObject*>> batchFound;
  std::vector<const btDbvtNode*> treeStack;
  std::vector<BroadRay> batchRays;
  std::vector<Vec3> batchDirs;

  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, const QueryFilter& filter) {
    ensure();
    const float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance > 0)) return false;
    const Vec3 d = direction / len;
    const Vec3 to = origin + d * maxDistance;
    struct Candidates : btBroadphaseRayCallback {
      std::vector<const btCollisionObject*>* found = nullptr;
      bool process(const btBroadphaseProxy* proxy) override {
        found->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
      }
    } cands;
    rayFound.clear();
    cands.found = &rayFound;
    const BroadRay r = broadRay(origin, d, maxDistance);
    for (int i = 0; i < 3; ++i) {
      cands.m_rayDirectionInverse[i] = r.inverse[i];
      cands.m_signs[static_cast<std::size_t>(i)] = r.signs[i];
    }
    cands.m_lambda_max = maxDistance;
    broadphase->rayTest(r.from, bt(to), cands);
    return nearest(rayFound, origin, d, maxDistance, hit, filter);
  }

  // Several rays with one filter. Each gives what raycast gives for it: the
  // broadphase trees are walked once for all of them, inside the box around the
  // rays, and each ray takes the leaves its own box test passes, in the order the
  // broadphase's ray test meets them.
  void raycastBatch(const RayQuery* rays, std::size_t n, RaycastHit* hits, bool* found, const QueryFilter& filter) {
    ensure();
    if (batchFound.size() < n) batchFound.resize(n);
    batchRays.resize(n);
    batchDirs.assign(n, Vec3(0));
    std::vector<BroadRay>& broad = batchRays;
    std::vector<Vec3>& dirs = batchDirs;
    Vec3 lo(1e30f), hi(-1e30f);
    bool anyRay = false;
    for (std::size_t i = 0; i < n; ++i) {
      batchFound[i].clear();
      found[i] = false;
      const float len = glm::length(rays[i].direction);
      if (!(len > 0) || !(rays[i].maxDistance > 0)) continue;
      dirs[i] = rays[i].direction / len;
      broad[i] = broadRay(rays[i].origin, dirs[i], rays[i].maxDistance);
      const Vec3 to = rays[i].origin + dirs[i] * rays[i].maxDistance;
      lo = glm::min(lo, glm::min(rays[i].origin, to));
      hi = glm::max(hi, glm::max(rays[i].origin, to));
      anyRay = true;
    }
    if (!anyRay) return;
    // A margin well beyond rounding: the box only prunes the walk, each ray's own
    // test picks the leaves.
    const Vec3 margin = glm::max(hi - lo, Vec3(1.0f)) * 1e-3f + Vec3(1e-2f);
    const btDbvtVolume box = btDbvtVolume::FromMM(bt(lo - margin), bt(hi + margin));
    for (const btDbvt& tree : broadphase->m_sets) {
      if (!tree.m_root) continue;
      treeStack.clear();
      treeStack.push_back(tree.m_root);
      while (!treeStack.empty()) {
        const btDbvtNode* node = treeStack.back();
        treeStack.pop_back();
        if (!Intersect(node->volume, box)) continue;
        if (node->isinternal()) {
          treeStack.push_back(node->childs[0]);
          treeStack.push_back(node->childs[1]);
          continue;
        }
        const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
        for (std::size_t i = 0; i < n; ++i) {
          if (dirs[i] == Vec3(0) || !rayMeetsBox(broad[i], node->volume)) continue;
          batchFound[i].push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (dirs[i] == Vec3(0)) continue;
      found[i] = nearest(batchFound[i], rays[i].origin, dirs[i], rays[i].maxDistance, &hits[i], filter);
    }
  }

  // The nearest exact hit among the broadphase's candidates of a ray.
  bool nearest(const std::vector<const btCollisionObject*>& candidates, const Vec3& origin, const Vec3& d,
               float maxDistance, RaycastHit* hit, const QueryFilter& filter) {
    const int ignoreId = filter.ignoreBody && filter.ignoreBody->entry_ ? filter.ignoreBody->entry_->id : -1;
    bool any = false;
    RayHit best;
    best.t = maxDistance;
    ColliderEntry* bestCollider = nullptr;
    for (const btCollisionObject* o : candidates) {
      if (!filter.hitTriggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
      if (ignoreId >= 0 && o->getUserIndex() == ignoreId) continue;
      RayHit h;
      int child = -1;
      if (!rayShape(o->getCollisionShape(), o->getWorldTransform(), origin, d, best.t, h, child, o)) continue;
      ColliderEntry* c = colliderAt(o, child);
      if (!c) continue;
      const int layer = c->collider->object().layer();
      if (!(filter.layerMask & (1u << static_cast<unsigned>(layer)))) continue;
      // Ties go to the collider that became active first, whatever order the broadphase gave.
      if (any && h.t == best.t && bestCollider && bestCollider->serial < c->serial) continue;
      best = h;
      bestCollider = c;
      any = true;
    }
    if (!any) return false;
    if (hit) {
      hit->point = origin + d * best.t;
      hit->normal = best.normal;
      hit->distance = best.t;
      hit->collider = bestCollider->collider;
      hit->rigidbody = bestCollider->body ? bestCollider->body->body : nullptr;
    }
    return true;
  }

  bool sweepCapsule(float radius, float height, Vec3 from, Vec3 to, float& fraction, Vec3& normal,
                    const RigidBody* ignore) {
    ensure();
    const Vec3 motion = to - from;
    if (!(glm::length(motion) > 1e-7f)) return false;
    btCapsuleShape capsule(std::max(radius, 0.01f), std::max(height - 2 * radius, 0.0f));
    struct Callback : btCollisionWorld::ClosestConvexResultCallback {
      Callback(const btVector3& a, const btVector3& b, int ignoreId, Vec3 m)
          : ClosestConvexResultCallback(a, b), ignore(ignoreId), motion(m) {}
      int ignore;
      Vec3 motion;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        return ignore < 0 || o->getUserIndex() != ignore;
      }
      btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (glm::dot(qv(n), motion) >= 0) return m_closestHitFraction;  // moving away from it
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
      }
    };
    const int ignoreId = ignore && ignore->entry_ ? ignore->entry_->id : -1;
    Callback cb(bt(from), bt(to), ignoreId, motion);
    const btTransform a(btQuaternion(0, 0, 0, 1), bt(from)), b(btQuaternion(0, 0, 0, 1), bt(to));
    world->convexSweepTest(&capsule, a, b, cb);
    if (!cb.hasHit()) return false;
    fraction = cb.m_closestHitFraction;
    normal = glm::normalize(qv(cb.m_hitNormalWorld));
    return true;
  }

  BodyEntry* live(const RigidBody& b) {
    ensure();
    return b.entry_ && b.entry_->inWorld ? b.entry_ : nullptr;
  }

  // Applies the body's teleport (the object moved) before forces are worked out.
  BodyEntry* synced(const RigidBody& b) {
    BodyEntry* e = live(b);
    if (!e || b.isKinematic()) return e;
    const Pose now = objectPose(b.object());
    if (!(now == e->last)) {
      const btTransform t = bt(Pose{now * e->com, now.q});
      e->rb->setWorldTransform(t);
      e->rb->setInterpolationWorldTransform(t);
      world->updateSingleAabb(e->rb.get());
      e->last = now;
      setAnchor(*e);
    }
    return e;
  }
};

// ---------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(double dt) { impl_->step(dt); }

void PhysicsWorld::endFrame() { impl_->deliver(); }

void PhysicsWorld::sceneUnloading() {
  impl_->pairs.clear();
  impl_->queue.clear();
  impl_->rebuildWorld = true;
}

void PhysicsWorld::componentInactive(Component& c) {
  if (auto* col = dynamic_cast<Collider*>(&c)) {
    impl_->removeCollider(*col);
  } else if (auto* rb = dynamic_cast<RigidBody*>(&c)) {
    impl_->removeBody(*rb);
  } else {
    return;
  }
  // A collider that is being destroyed must hear its leave events while it exists.
  if (!c.object().inScene() && impl_->engine.inFrame()) impl_->deliver();
}

void PhysicsWorld::addCollider(Collider& c) { impl_->addCollider(c); }

void PhysicsWorld::colliderChanged(Collider& c) {
  if (!c.entry_) return;
  impl_->detach(*c.entry_);
  impl_->structureDirty = true;
}

void PhysicsWorld::addBody(RigidBody& b) { impl_->addBody(b); }

void PhysicsWorld::bodyChanged(RigidBody& b, bool structural) {
  BodyEntry* e = b.entry_;
  if (!e) return;
  if (structural || !e->rb) {
    e->dirty = true;
    impl_->structureDirty = true;
    impl_->takeBodyOut(*e);
    return;
  }
  if (impl_->structureDirty || impl_->rebuildWorld || !e->inWorld) return;  // applied with the rebuild
  const bool kinematicSwitch = e->rb->isKinematicObject() != b.isKinematic();
  impl_->applyMode(*e, kinematicSwitch);
  impl_->setAnchor(*e);
}

RigidBody* PhysicsWorld::bodyOf(const Collider& c) {
  impl_->ensure();
  return c.entry_ && c.entry_->body ? c.entry_->body->body : nullptr;
}

void PhysicsWorld::setVelocity(RigidBody& b, Vec3 v) {
  if (BodyEntry* e = impl_->live(b)) {
    if (b.isKinematic()) return;
    e->rb->setLinearVelocity(bt(v) * e->rb->getLinearFactor());
    e->rb->activate(true);
    impl_->mirror(*e);
  } else {
    b.velocity_ = v;
  }
}

void PhysicsWorld::setAngularVelocity(RigidBody& b, Vec3 w) {
  if (BodyEntry* e = impl_->live(b)) {
    if (b.isKinematic()) return;
    e->rb->setAngularVelocity(bt(w) * e->rb->getAngularFactor());
    e->rb->activate(true);
    impl_->mirror(*e);
  } else {
    b.angularVelocity_ = w;
  }
}

Vec3 PhysicsWorld::worldCenterOfMass(const RigidBody& b) {
  if (BodyEntry* e = impl_->synced(b)) return qv(e->rb->getCenterOfMassPosition());
  const SceneObject& o = b.object();
  return o.position() + o.rotation() * b.centerOfMass();
}

Vec3 PhysicsWorld::pointVelocity(const RigidBody& b, Vec3 p) {
  if (BodyEntry* e = impl_->synced(b)) {
    return qv(e->rb->getVelocityInLocalPoint(bt(p) - e->rb->getCenterOfMassPosition()));
  }
  return b.velocity_;
}

float PhysicsWorld::inverseMassAt(const RigidBody& b, Vec3 p, Vec3 dir) {
  BodyEntry* e = impl_->synced(b);
  if (!e || b.isKinematic()) return 0;
  const btVector3 r = bt(p) - e->rb->getCenterOfMassPosition();
  const btVector3 d = bt(dir);
  const btVector3 rxd = r.cross(d);
  const btVector3 lf = e->rb->getLinearFactor();
  const btVector3 linear = d * lf;
  return e->rb->getInvMass() * linear.dot(d) +
         rxd.dot((e->rb->getInvInertiaTensorWorld() * rxd) * e->rb->getAngularFactor());
}

// ---- a solver's pushes ------------------------------------------------------------

BodyPush::BodyPush(RigidBody& body) : body_(body), world_(&body.engine().system<PhysicsWorld>()) {}

void BodyPush::find() {
  found_ = true;
  entry_ = body_.entry_ ? world_->impl_->synced(body_) : nullptr;
  live_ = entry_ != nullptr;
  kinematic_ = body_.isKinematic();
  if (!live_) {
    parkedVelocity_ = body_.velocity_;
    return;
  }
  const btRigidBody& rb = *entry_->rb;
  linear_ = qv(rb.getLinearVelocity());
  angular_ = qv(rb.getAngularVelocity());
  com_ = qv(rb.getCenterOfMassPosition());
  linearFactor_ = qv(rb.getLinearFactor());
  angularFactor_ = qv(rb.getAngularFactor());
  const btMatrix3x3& inertia = rb.getInvInertiaTensorWorld();
  for (int i = 0; i < 3; ++i) inverseInertia_[i] = qv(inertia[i]);
  inverseMass_ = rb.getInvMass();
}

bool BodyPush::movePending() const {
  const BodyEntry* e = body_.entry_;
  if (found_ || !e || body_.isKinematic()) return false;
  const PhysicsWorld::Impl& impl = *world_->impl_;
  // Not known before the world is brought up to date: say so, to be careful.
  if (!e->inWorld || impl.structureDirty || impl.rebuildWorld) return true;
  return !(objectPose(body_.object()) == e->last);
}

float BodyPush::inverseMassAt(Vec3 p, Vec3 dir) {
  if (!found_) find();
  if (!live_ || kinematic_) return 0;
  const btRigidBody& rb = *entry_->rb;
  const btVector3 r = bt(p) - rb.getCenterOfMassPosition();
  const btVector3 d = bt(dir);
  const btVector3 rxd = r.cross(d);
  const btVector3 linear = d * rb.getLinearFactor();
  return rb.getInvMass() * linear.dot(d) + rxd.dot((rb.getInvInertiaTensorWorld() * rxd) * rb.getAngularFactor());
}

void BodyPush::done() {
  if (!pushed_) return;
  pushed_ = false;
  btRigidBody& rb = *entry_->rb;
  rb.setLinearVelocity(bt(linear_));
  rb.setAngularVelocity(bt(angular_));
  rb.activate(true);
  world_->impl_->mirror(*entry_);
}

bool PhysicsWorld::isSleeping(const RigidBody& b) {
  BodyEntry* e = impl_->live(b);
  return e && e->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::wakeUp(RigidBody& b) {
  if (BodyEntry* e = impl_->live(b)) e->rb->activate(true);
}

void PhysicsWorld::addForce(RigidBody& b, Vec3 f, ForceMode mode) {
  BodyEntry* e = impl_->synced(b);
  if (!e || b.isKinematic()) return;
  btRigidBody& rb = *e->rb;
  const float m = b.mass();
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(bt(f)); break;
    case ForceMode::Acceleration: rb.applyCentralForce(bt(f * m)); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(bt(f)); break;
    case ForceMode::VelocityChange: rb.applyCentralImpulse(bt(f * m)); break;
  }
  rb.activate(true);
  impl_->mirror(*e);
}

void PhysicsWorld::addForceAtPosition(RigidBody& b, Vec3 f, Vec3 p, ForceMode mode) {
  BodyEntry* e = impl_->synced(b);
  if (!e || b.isKinematic()) return;
  btRigidBody& rb = *e->rb;
  const btVector3 rel = bt(p) - rb.getCenterOfMassPosition();
  const float m = b.mass();
  switch (mode) {
    case ForceMode::Force: rb.applyForce(bt(f), rel); break;
    case ForceMode::Acceleration: rb.applyForce(bt(f * m), rel); break;
    case ForceMode::Impulse: rb.applyImpulse(bt(f), rel); break;
    case ForceMode::VelocityChange: rb.applyImpulse(bt(f * m), rel); break;
  }
  rb.activate(true);
  impl_->mirror(*e);
}

void PhysicsWorld::addTorque(RigidBody& b, Vec3 t, ForceMode mode) {
  BodyEntry* e = impl_->synced(b);
  if (!e || b.isKinematic()) return;
  btRigidBody& rb = *e->rb;
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(bt(t)); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(bt(t)); break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Ignore the inertia: scale by it so that the change is the same for any body.
      const btVector3 inertia = e->inertia;
      const btVector3 scaled = bt(t) * inertia;
      if (mode == ForceMode::Acceleration) rb.applyTorque(scaled);
      else rb.applyTorqueImpulse(scaled);
      break;
    }
  }
  rb.activate(true);
  impl_->mirror(*e);
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit,
                           const QueryFilter& filter) {
  return impl_->raycast(origin, direction, maxDistance, hit, filter);
}

void PhysicsWorld::raycastBatch(const RayQuery* rays, std::size_t count, RaycastHit* hits, bool* found,
                                const QueryFilter& filter) {
  impl_->raycastBatch(rays, count, hits, found, filter);
}

bool PhysicsWorld::sweepCapsule(float radius, float height, Vec3 from, Vec3 to, float& fraction, Vec3& normal,
                                const RigidBody* ignoreBody) {
  return impl_->sweepCapsule(radius, height, from, to, fraction, normal, ignoreBody);
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(Vec3 g) {
  impl_->gravity = g;
  if (impl_->world) impl_->world->setGravity(bt(g));
  for (auto& [s, b] : impl_->bodies) {
    if (b->rb && !b->body->useGravity()) b->rb->setGravity(btVector3(0, 0, 0));
    if (b->rb) b->rb->activate(true);
  }
}

PhysicsStats PhysicsWorld::stats() const {
  PhysicsStats s;
  for (auto& [k, b] : impl_->bodies) s.bodies += b->inWorld ? 1 : 0;
  for (auto& [k, c] : impl_->colliders) s.staticColliders += (!c->body && c->inWorld) ? 1 : 0;
  for (const PairState& p : impl_->pairs) (p.trigger ? s.triggerPairs : s.contactPairs) += 1;
  s.steps = impl_->steps;
  return s;
}

// ---- free functions ---------------------------------------------------------------

bool raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit,
             const QueryFilter& filter) {
  return engine.system<PhysicsWorld>().raycast(origin, direction, maxDistance, hit, filter);
}

bool lineCast(Engine& engine, Vec3 start, Vec3 end, RaycastHit* hit, const QueryFilter& filter) {
  const Vec3 d = end - start;
  const float len = glm::length(d);
  if (!(len > 0)) return false;
  return engine.system<PhysicsWorld>().raycast(start, d, len, hit, filter);
}

Vec3 gravity(Engine& engine) { return engine.system<PhysicsWorld>().gravity(); }

void setGravity(Engine& engine, Vec3 g) { engine.system<PhysicsWorld>().setGravity(g); }

SceneObject& Collision::object() const { return collider->object(); }

}  // namespace qm
