#pragma once
// Inside the physics world: what its parts share. Only the physics world's own
// files include this header; it is where Bullet's types meet ours, and nothing
// outside src/platform/physics sees it (physics_world.h keeps Impl opaque).
//
//   physics_world.cpp    the world's life, registration of bodies and colliders,
//                        the step, and the bodies' velocities and forces
//   physics_shapes.cpp   colliders as Bullet shapes, a body's compound, mass and
//                        mode, and the placing of static colliders and triggers
//   physics_events.cpp   contact and trigger pairs of a step, and their delivery
//                        to the components of both objects
//   physics_trigger_boxes.cpp  the overlap test of box triggers against boxes
//   physics_queries.cpp  ray casts, batches of rays and the capsule sweep

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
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
  // static: the object's transform stamp when `world` was last worked out
  std::uint64_t worldStamp = 0;
  bool worldStamped = false;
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

// Broadphase groups: statics never pair with statics.
inline constexpr int kGroupBodySolid = 1;
inline constexpr int kGroupBodyTrigger = 2;
inline constexpr int kGroupStaticSolid = 4;
inline constexpr int kGroupStaticTrigger = 8;
inline constexpr int kMaskBody = kGroupBodySolid | kGroupBodyTrigger | kGroupStaticSolid | kGroupStaticTrigger;
inline constexpr int kMaskStatic = kGroupBodySolid | kGroupBodyTrigger;

// Solid shapes closer than this count as touching (m).
inline constexpr float kTouchDistance = 0.01f;

inline btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 qv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat qq(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform bt(const Pose& p) { return btTransform(bt(p.q), bt(p.p)); }

inline Pose objectPose(const SceneObject& o) { return {o.position(), o.rotation()}; }

// Pose of a point frame given in `o`'s local space, in the frame of `stop` (an
// ancestor, or the world for nullptr); `scale` receives the scale on the way.
inline Pose chainPose(const SceneObject& o, const SceneObject* stop, Vec3 localPoint, Vec3& scale) {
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

// Ray tests are exact for boxes, spheres and capsules (Bullet's convex ray cast
// is off by centimetres on large boxes, which a suspension feels); meshes and
// height fields use Bullet's triangle ray test, which is exact.
struct RayHit {
  float t = 0;
  Vec3 normal{0, 1, 0};
};

// A ray as the broadphase tests it against its tree's boxes.
struct BroadRay {
  btVector3 from;
  btVector3 inverse;
  unsigned int signs[3];
  float lambdaMax;
};

// Box-box pairs with a trigger side are an overlap test (physics_trigger_boxes.cpp).
void useTriggerBoxOverlaps(btCollisionDispatcher& dispatcher);

}  // namespace physics_detail

// The parts of the world name the shared types unqualified.
using namespace physics_detail;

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

  std::vector<FoundPoint> foundPoints;  // scratch of collect
  std::vector<PairState> nowPairs;      // scratch of collect
  std::vector<std::pair<std::size_t, std::size_t>> nowRanges;  // each pair's points in foundPoints

  std::vector<const btCollisionObject*> rayFound;  // scratch of raycast
  // A box round every static collider placed in this world (it grows as they are
  // placed or move, never shrinks until the world is made anew): a static-only
  // cast outside it meets nothing.
  btVector3 staticMin{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT};
  btVector3 staticMax{-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
  void growStaticBounds(const btCollisionObject& o) {
    if (const btBroadphaseProxy* h = o.getBroadphaseHandle()) {
      staticMin.setMin(h->m_aabbMin);
      staticMax.setMax(h->m_aabbMax);
    }
  }
  std::vector<std::vector<const btCollisionObject*>> batchFound;
  std::vector<const btDbvtNode*> treeStack;
  std::vector<BroadRay> batchRays;
  std::vector<Vec3> batchDirs;

  explicit Impl(Engine& e) : engine(e) {}
  ~Impl() { destroyWorld(); }

  double stepLength() const { return engine.clock().fixedDeltaTime; }

  // --- the Bullet world, registration and the step (physics_world.cpp) ------------
  void destroyWorld();
  void makeWorld();
  // Brings the world up to date before a step or a query.
  void ensure() {
    if (rebuildWorld) {
      rebuildWorld = false;
      makeWorld();
    }
    if (structureDirty) resolve();
  }
  void addCollider(Collider& c);
  void addBody(RigidBody& b);
  void removeCollider(Collider& c);
  void removeBody(RigidBody& b);
  void sync();
  void writeBack();
  void step(double dt);
  BodyEntry* live(const RigidBody& b);
  // Applies the body's teleport (the object moved) before forces are worked out.
  BodyEntry* synced(const RigidBody& b);
  void setAnchor(BodyEntry& b) {
    b.anchor = b.rb->getWorldTransform().getOrigin();
    b.anchorRotation = b.rb->getWorldTransform().getRotation();
  }
  void mirror(BodyEntry& b) {
    b.body->velocity_ = qv(b.rb->getLinearVelocity());
    b.body->angularVelocity_ = qv(b.rb->getAngularVelocity());
  }

  // --- structure: shapes, bodies and placing (physics_shapes.cpp) -----------------
  static RigidBody* ownerBodyOf(const Collider& c);
  void removeObject(ColliderEntry& c);
  void takeBodyOut(BodyEntry& b);
  // Takes a collider out of wherever it is now.
  void detach(ColliderEntry& c);
  void resolve();
  // Builds the collider's Bullet shape for a world scale; false if it has none.
  bool buildShape(ColliderEntry& c, Vec3 scale);
  bool warn(ColliderEntry& c, const std::string& what);
  void rebuildBody(BodyEntry& b);
  // Mass, kinematic switch, gravity, drag and constraints. The kinematic switch
  // takes the body out of the world and adds it again, as Bullet wants.
  void applyMode(BodyEntry& b, bool readd = true);
  void place(ColliderEntry& c);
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

  // --- contact and trigger events (physics_events.cpp) ----------------------------
  // Queues the leave events of a collider's trigger pairs and forgets its pairs.
  void purgePairs(ColliderEntry* e);
  void collect();
  void deliver();
  void send(const Event& e, bool flip);
  // The collider a Bullet object and child index stand for (a body's solid).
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

  // --- ray and line queries (physics_queries.cpp) ---------------------------------
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, const QueryFilter& filter);
  // Several rays with one filter. Each gives what raycast gives for it: the
  // broadphase trees are walked once for all of them, inside the box around the
  // rays, and each ray takes the leaves its own box test passes, in the order the
  // broadphase's ray test meets them.
  void raycastBatch(const RayQuery* rays, std::size_t n, RaycastHit* hits, bool* found, const QueryFilter& filter);
  // The nearest exact hit among the broadphase's candidates of a ray.
  bool nearest(const std::vector<const btCollisionObject*>& candidates, const Vec3& origin, const Vec3& d,
               float maxDistance, RaycastHit* hit, const QueryFilter& filter);
  bool sweepCapsule(float radius, float height, Vec3 from, Vec3 to, float& fraction, Vec3& normal,
                    const RigidBody* ignore);
};

}  // namespace qm
