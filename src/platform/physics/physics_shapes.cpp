// How the physics world builds Bullet shapes from colliders, a body's compound
// shape, mass and mode from its solid colliders, and places static colliders and
// triggers as their own collision objects.

#include "platform/physics/physics_world_impl.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/sphere_collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace qm {

namespace {

// Multiplies the local scales of the object and all its ancestors axis by axis; rotations in
// between are not taken into account.
Vec3 worldScale(const SceneObject& o) {
  Vec3 s(1, 1, 1);
  for (const SceneObject* c = &o; c; c = c->parent()) s *= c->localScale();
  return s;
}

float dampingFor(float drag, double dt) {
  // Bullet scales velocity by (1 - damping)^dt; we want 1 / (1 + drag dt) per step.
  if (!(drag > 0)) return 0.0f;
  // With drag 1 and dt 0.02, perStep is 0.980; raised to 1/dt = 50 that is about 0.372, so the
  // damping is about 0.628. Bullet's (1 - 0.628)^0.02 then gives 0.980 again. dt must be above
  // zero.
  const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * dt);
  return static_cast<float>(std::clamp(1.0 - std::pow(perStep, 1.0 / dt), 0.0, 1.0));
}

}  // namespace

// Searches from the collider's own object upwards, so the nearest active body wins. Inactive
// bodies are passed over, which can hand the collider to a body higher up; null means that it is
// static.
RigidBody* PhysicsWorld::Impl::ownerBodyOf(const Collider& c) {
  for (const SceneObject* o = &c.object(); o; o = o->parent()) {
    for (const auto& comp : o->components()) {
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->isActive()) return rb;
    }
  }
  return nullptr;
}

// The world holds a plain pointer to the object, so it has to leave the world before it is
// destroyed.
void PhysicsWorld::Impl::removeObject(ColliderEntry& c) {
  if (c.inWorld && world) world->removeCollisionObject(c.object.get());
  c.inWorld = false;
  c.object.reset();
}

// The btRigidBody itself stays alive and keeps its velocity; applyMode() puts it back.
void PhysicsWorld::Impl::takeBodyOut(BodyEntry& b) {
  if (b.inWorld && world) world->removeRigidBody(b.rb.get());
  b.inWorld = false;
}

// Undoes a placement. A solid part of a body is taken out of the compound, with the body out of
// the world while its shape changes, and the body is marked for rebuilding. Clearing `placed`
// makes resolve() place the collider again.
void PhysicsWorld::Impl::detach(ColliderEntry& c) {
  if (c.body && !c.trigger && c.placed) {
    BodyEntry& b = *c.body;
    takeBodyOut(b);
    if (b.compound && c.shape) b.compound->removeChildShape(c.shape.get());
    b.dirty = true;
  }
  removeObject(c);
  c.placed = false;
}

// Brings the world in line with the scene in three passes whose order matters: settle which body
// owns each collider, rebuild the changed bodies, then place the rest. Triggers on a body need the
// local pose and shape that the rebuild gives them.
void PhysicsWorld::Impl::resolve() {
  structureDirty = false;
  for (auto& [s, c] : colliders) {
    RigidBody* want = ownerBodyOf(*c->collider);
    BodyEntry* wantEntry = want ? want->entry_ : nullptr;
    const bool trig = c->collider->isTrigger();
    if (wantEntry != c->body || trig != c->trigger || !c->placed) {
      // Must run while c->body and c->trigger still hold the old values, since detach() uses them
      // to find the compound to leave. The old body is marked dirty there, the new one just below.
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
    // Solid parts of bodies were marked as placed by rebuildBody(), so this mostly concerns static
    // colliders and triggers.
    if (!c->placed) place(*c);
  }
}

bool PhysicsWorld::Impl::buildShape(ColliderEntry& c, Vec3 scale) {
  // The shape goes before the mesh interface because a triangle mesh shape points into it. A
  // failed build therefore leaves no shape behind.
  c.shape.reset();
  c.meshInterface.reset();
  c.shapeOffset = Vec3(0);
  const Vec3 s = glm::abs(scale);
  Collider& col = *c.collider;
  switch (col.shape()) {
    case ColliderShape::Box: {
      // The floor of 0.005 keeps flat boxes from having no thickness: a size of (2, 0, 1) gives
      // half extents (1, 0.005, 0.5) and a volume of 0.02.
      const Vec3 half = glm::max(glm::abs(static_cast<BoxCollider&>(col).size()) * s * 0.5f, Vec3(0.005f));
      c.shape = std::make_unique<btBoxShape>(bt(half));
      c.volume = 8 * half.x * half.y * half.z;
      return true;
    }
    case ColliderShape::Sphere: {
      // A sphere cannot be stretched, so the largest scale counts: radius 0.5 under (1, 2, 1)
      // becomes 1.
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
      // The collider's height includes both caps. Radius 0.5 and height 2 along y under scale (1,
      // 2, 1) give r = 0.5 and a cylinder of 4 - 1 = 3.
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
        // Bullet does not check indices, so a bad one would make it read outside the vertex array.
        if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return warn(c, "has a vertex index out of range");
      }
      c.meshVertices.clear();
      for (const Vec3& p : v) {
        // Uses the signed scale, unlike the other shapes, so a mirrored mesh really is mirrored.
        // Centre and scale are baked into the vertices.
        const Vec3 q = (p + col.center()) * scale;
        c.meshVertices.insert(c.meshVertices.end(), {q.x, q.y, q.z});
      }
      c.meshIndices.assign(t.begin(), t.end());
      // Bullet keeps pointers into these arrays instead of copying them, so both must stay in the
      // entry, unchanged, for as long as the shape lives.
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
      // The shape reads the heights through a pointer, so it gets the entry's own copy and not the
      // collider's array.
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

// Returns false so that buildShape() can report a problem and fail in one statement.
bool PhysicsWorld::Impl::warn(ColliderEntry& c, const std::string& what) {
  engine.log().warning(describeComponent(*c.collider) + " " + what + "; it is ignored");
  return false;
}

// Gathers the body's colliders, builds their shapes, works out centre of mass and inertia, and
// joins the solids into one compound. The body is out of the world throughout; applyMode() adds it
// again at the end.
void PhysicsWorld::Impl::rebuildBody(BodyEntry& b) {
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

  // The rigid body still points to the old compound, so it is kept until the new shape has been
  // set.
  std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
  std::vector<ColliderEntry*> solids;
  float totalVolume = 0;
  Vec3 weighted(0);
  for (ColliderEntry* c : b.solids) {
    const ColliderShape kind = c->collider->shape();
    if (kind == ColliderShape::Mesh || kind == ColliderShape::HeightField) {
      // The flag stays set between rebuilds, so the warning is not repeated each time.
      if (!c->unusable) warn(*c, "is on a rigid body (only boxes, spheres and capsules move)");
      c->unusable = true;
      c->placed = true;
      continue;
    }
    Vec3 scale;
    Pose rel = chainPose(c->collider->object(), &obj, c->collider->center(), scale);
    // The body's own scale is applied separately, to the offset here and to the shape's scale
    // below.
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
  // Only the usable solids remain, in the order in which they become children of the compound, so
  // a child index is also an index into this list.
  b.solids = solids;
  for (ColliderEntry* c : b.triggers) {
    Vec3 scale;
    Pose rel = chainPose(c->collider->object(), &obj, c->collider->center(), scale);
    rel.p *= bodyScale;
    c->local = rel;
    c->placed = false;  // placed as its own object, after the body
    // The trigger's object points to the old shape, which buildShape() is about to destroy.
    removeObject(*c);
    c->unusable = !buildShape(*c, scale * bodyScale);
  }

  if (body.automaticCenterOfMass()) {
    // Volumes 1 and 3 at x = 0 and x = 4 put the centre at x = 3.
    b.com = totalVolume > 0 ? weighted / totalVolume : Vec3(0);
  } else {
    b.com = body.centerOfMass();
  }

  b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
  const float mass = body.mass();
  glm::mat3 inertia(0.0f);
  float friction = 0, restitution = 0;
  for (ColliderEntry* c : b.solids) {
    // Bullet takes the origin of a body's shape as its centre of mass, so every child is shifted
    // by -com.
    const Pose childPose{c->local.p - b.com, c->local.q};
    b.compound->addChildShape(bt(childPose), c->shape.get());
    const float m = totalVolume > 0 ? mass * c->volume / totalVolume : mass / static_cast<float>(b.solids.size());
    btVector3 li(0, 0, 0);
    c->shape->calculateLocalInertia(m, li);
    const glm::mat3 r = glm::mat3_cast(c->local.q);
    const glm::mat3 local(glm::vec3(li.x(), 0, 0), glm::vec3(0, li.y(), 0), glm::vec3(0, 0, li.z()));
    const Vec3 d = childPose.p;
    // Turns the child's inertia into the body's axes and adds the parallel-axis term. A part of
    // mass 2 at (3, 0, 0) adds nothing about x and 18 about y and z.
    inertia += r * local * glm::transpose(r) + m * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
    friction += c->collider->friction();
    restitution += c->collider->bounciness();
  }
  btCollisionShape* shape = b.compound.get();
  if (b.solids.empty()) {
    // A body without solids still needs a shape. This small sphere touches nothing, because
    // applyMode() then adds the body with an empty collision mask.
    b.placeholder = std::make_unique<btSphereShape>(0.05f);
    shape = b.placeholder.get();
    inertia = glm::mat3(mass * 0.1f);
    friction = 0.5f;
  } else {
    friction /= static_cast<float>(b.solids.size());
    restitution /= static_cast<float>(b.solids.size());
  }
  // Bullet takes three diagonal values and treats a zero as an axis that cannot turn, hence the
  // small floor.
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
    // An existing rigid body is reused, so its velocities survive the rebuild; only a new one
    // starts from the velocities stored in the component.
    b.rb->setCollisionShape(shape);
    b.rb->setWorldTransform(t);
    b.rb->setInterpolationWorldTransform(t);
  }
  // The cast to Owner* comes first because a void pointer must be read back as the type it was
  // stored from, and place() stores colliders as Owner* too.
  b.rb->setUserPointer(static_cast<Owner*>(&b));
  b.rb->setUserIndex(b.id);
  b.rb->setFriction(friction);
  b.rb->setRestitution(restitution);
  oldCompound.reset();
  b.last = pose;
  setAnchor(b);
  applyMode(b);
}

// Applies the body's settings without rebuilding shapes; `b.rb` and `b.inertia` must exist
// already. With `readd` the body leaves the world and is added afresh, which registers it with a
// mask that fits its current solids.
void PhysicsWorld::Impl::applyMode(BodyEntry& b, bool readd) {
  if (readd) takeBodyOut(b);
  RigidBody& body = *b.body;
  btRigidBody& rb = *b.rb;
  if (body.isKinematic()) {
    // A mass of zero makes Bullet set the static flag, so the flags are corrected after this call
    // and not before it.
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
    // Forced, because Bullet's plain setter does not leave DISABLE_DEACTIVATION, the state a
    // formerly kinematic body is in.
    rb.forceActivationState(body.sleepAllowed() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    rb.activate(true);
  }
  // Set before the body is added, since addRigidBody() looks at this flag to decide whether to
  // give it the world's gravity.
  rb.setFlags(body.useGravity() ? 0 : BT_DISABLE_WORLD_GRAVITY);
  rb.setDamping(dampingFor(body.drag(), stepLength()), dampingFor(body.angularDrag(), stepLength()));
  const int m = body.constraints();
  rb.setLinearFactor(btVector3(m & kFreezePositionX ? 0 : 1, m & kFreezePositionY ? 0 : 1, m & kFreezePositionZ ? 0 : 1));
  rb.setAngularFactor(btVector3(m & kFreezeRotationX ? 0 : 1, m & kFreezeRotationY ? 0 : 1, m & kFreezeRotationZ ? 0 : 1));
  const btVector3 lf = rb.getLinearFactor(), af = rb.getAngularFactor();
  // The factors only scale later impulses and forces, so motion already under way along a frozen
  // axis has to be removed by hand: (3, 2, 0) with y frozen becomes (3, 0, 0).
  rb.setLinearVelocity(rb.getLinearVelocity() * lf);
  rb.setAngularVelocity(rb.getAngularVelocity() * af);
  if (world && !b.inWorld) {
    world->addRigidBody(&rb, kGroupBodySolid, b.solids.empty() ? 0 : kMaskBody);
    b.inWorld = true;
  }
  // Comes after addRigidBody(), which may write the world's gravity into the body.
  rb.setGravity(body.useGravity() && !body.isKinematic() ? bt(gravity) : btVector3(0, 0, 0));
  mirror(b);
}

void PhysicsWorld::Impl::place(ColliderEntry& c) {
  // Set even when the collider turns out unusable, so resolve() does not try it again on each run.
  c.placed = true;
  if (c.unusable && c.body) return;
  if (c.body && !c.trigger) return;  // part of the body's compound
  int group, mask, flags;
  Pose pose;
  c.object = std::make_unique<btCollisionObject>();
  if (c.body) {
    if (!c.shape) return;
    // Follows the body through the local pose from rebuildBody(), which is why bodies are rebuilt
    // first.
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
    c.worldStamped = false;
    // raycast() picks static-only candidates by these two groups.
    group = c.trigger ? kGroupStaticTrigger : kGroupStaticSolid;
    mask = kMaskStatic;
    flags = btCollisionObject::CF_STATIC_OBJECT | (c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
    // -1 tells the queries that no body owns this object.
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
    // Widens the bounds that static-only ray casts test first; a static object left out of them
    // could be missed.
    if (!c.body) growStaticBounds(*c.object);
  }
}

}  // namespace qm
