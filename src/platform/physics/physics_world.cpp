// The physics world on Bullet: its life, the registration of bodies and colliders,
// the step, and what components do to bodies. Shapes, events and queries have
// their own files (physics_world_impl.h lists them).

#include "platform/physics/physics_world_impl.h"

#include "platform/core/digest.h"

namespace qm {

// Entries and their Bullet objects survive this, so makeWorld() can place them again in a new
// world. Without a world it does nothing, which lets makeWorld() and the destructor call it
// freely.
void PhysicsWorld::Impl::destroyWorld() {
  if (!world) return;
  for (auto& [s, b] : bodies) {
    // The entries own these objects, not the world. They must leave while the broadphase still
    // exists, or they would keep handles into freed memory.
    if (b->inWorld) world->removeRigidBody(b->rb.get());
    b->inWorld = false;
  }
  for (auto& [s, c] : colliders) {
    if (c->inWorld) world->removeCollisionObject(c->object.get());
    c->inWorld = false;
  }
  // Bullet holds plain pointers between these parts, so they go in reverse order of making: the
  // world before all it uses, the configuration after the dispatcher built from it.
  world.reset();
  solver.reset();
  broadphase.reset();
  // An inside-out box is the empty one: the first collider placed sets both corners.
  staticMin = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  staticMax = -staticMin;
  dispatcher.reset();
  config.reset();
}

void PhysicsWorld::Impl::makeWorld() {
  destroyWorld();
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  useTriggerBoxOverlaps(*dispatcher);
  broadphase = std::make_unique<btDbvtBroadphase>();
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(bt(gravity));
  // Bullet now refreshes only the boxes of active objects by itself, so code that moves an object
  // calls updateSingleAabb.
  world->setForceUpdateAllAabbs(false);
  steps = 0;
  // Everything is placed again, in the order it became active.
  for (auto& [s, b] : bodies) b->dirty = true;
  for (auto& [s, c] : colliders) c->placed = false;
  // ensure() tests this flag right after makeWorld(), so resolve() runs in the same call.
  structureDirty = true;
}

// The entry pointer doubles as the registered mark, so a second call changes nothing. Serials come
// from one rising counter and key an ordered map, which is what makes every walk over the
// colliders follow the order of activation.
void PhysicsWorld::Impl::addCollider(Collider& c) {
  if (c.entry_) return;
  auto e = std::make_unique<ColliderEntry>();
  e->collider = &c;
  e->serial = nextSerial++;
  c.entry_ = e.get();
  colliders.emplace(e->serial, std::move(e));
  structureDirty = true;
}

// Only the entry is made here; it starts dirty and without a Bullet body, and the building waits
// for the next ensure().
void PhysicsWorld::Impl::addBody(RigidBody& b) {
  if (b.entry_) return;
  auto e = std::make_unique<BodyEntry>();
  e->body = &b;
  e->serial = nextSerial++;
  e->id = nextBodyId++;
  b.entry_ = e.get();
  bodies.emplace(e->serial, std::move(e));
  structureDirty = true;
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
  ColliderEntry* e = c.entry_;
  if (!e) return;
  // Pairs hold plain pointers to the entry, so they are purged before the erase below frees it.
  purgePairs(e);
  detach(*e);
  c.entry_ = nullptr;
  colliders.erase(e->serial);
  structureDirty = true;
}

void PhysicsWorld::Impl::removeBody(RigidBody& b) {
  BodyEntry* e = b.entry_;
  if (!e) return;
  // A body that comes back starts from rest.
  b.velocity_ = Vec3(0);
  b.angularVelocity_ = Vec3(0);
  takeBodyOut(*e);
  // Colliders outlive their body. Each drops its pointer to the entry about to be freed and is
  // marked unplaced, so that it gets a new place.
  for (auto& [s, c] : colliders) {
    if (c->body != e) continue;
    removeObject(*c);
    c->body = nullptr;
    c->placed = false;
  }
  // The pair itself stays, since its colliders are still registered; only its reference to the
  // departing body is cleared.
  for (PairState& p : pairs) {
    if (p.bodyA.get() == &b) p.bodyA.reset();
    if (p.bodyB.get() == &b) p.bodyB.reset();
  }
  b.entry_ = nullptr;
  bodies.erase(e->serial);
  structureDirty = true;
}

// Carries what code did to the objects into Bullet, before the step. Relies on ensure() having
// run.
void PhysicsWorld::Impl::sync() {
  for (auto& [s, bp] : bodies) {
    BodyEntry& b = *bp;
    if (!b.inWorld) continue;
    const Pose now = objectPose(b.body->object());
    if (b.body->isKinematic()) {
      // Bullet's origin is the centre of mass: an unrotated object at (2, 0, 0) with its centre at
      // (0, 0.5, 0) gives (2, 0.5, 0). The interpolation transform is left alone here, because
      // Bullet derives a kinematic body's velocity from the way between the two: 0.1 m in a 0.02 s
      // step is 5 m/s.
      const btTransform t = bt(Pose{now * b.com, now.q});
      b.rb->setWorldTransform(t);
      // The comparison is exact: any difference from the pose last seen or written counts as a
      // teleport.
      b.last = now;
    } else if (!(now == b.last)) {
      const btTransform t = bt(Pose{now * b.com, now.q});
      b.rb->setWorldTransform(t);
      b.rb->setInterpolationWorldTransform(t);
      b.rb->activate(true);
      world->updateSingleAabb(b.rb.get());
      b.last = now;
      // Without a new anchor, writeBack() would pull frozen axes back to where the body was before
      // the teleport.
      setAnchor(b);
    }
    // Kept because the solver changes the velocity during the step.
    b.preStepVelocity = qv(b.rb->getLinearVelocity());
    if (!b.triggers.empty()) {
      const Pose pose = bodyObjectPose(b);
      // Triggers are objects of their own outside the compound, so Bullet does not carry them
      // along with the body.
      for (ColliderEntry* c : b.triggers) {
        if (c->inWorld) c->object->setWorldTransform(shapeTransform(*c, pose * c->local));
      }
    }
  }
  for (auto& [s, cp] : colliders) {
    ColliderEntry& c = *cp;
    if (c.body || !c.inWorld) continue;
    // Most static colliders never move: their pose is only worked out again when
    // their object or one above it was moved.
    const std::uint64_t stamp = c.collider->object().transformStamp();
    if (c.worldStamped && stamp == c.worldStamp) continue;
    c.worldStamp = stamp;
    c.worldStamped = true;
    Vec3 scale;
    const Pose pose = staticPose(c, scale);
    // A new stamp need not mean a new pose, for instance after a move there and back; the box
    // update is then spared.
    if (pose == c.world) continue;
    c.world = pose;
    c.object->setWorldTransform(shapeTransform(c, pose));
    world->updateSingleAabb(c.object.get());
    // Must follow updateSingleAabb, since it reads the box stored in the broadphase.
    growStaticBounds(*c.object);
  }
}

// Enforces the frozen axes on the step's result, then hands poses to the objects and velocities to
// the components. A kinematic body only has its velocities copied, as its object leads.
void PhysicsWorld::Impl::writeBack() {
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
        // Shifting the X flag by 0, 1 or 2 tests X, Y or Z, so the three flags must stay adjacent
        // bits in that order.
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
    // Only with all three axes frozen is there one rotation to restore; with one or two, just the
    // spin about them is cleared.
    if ((m & kFreezeRotation) == kFreezeRotation) {
      btTransform t = rb.getWorldTransform();
      t.setRotation(b.anchorRotation);
      rb.setWorldTransform(t);
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    // A body at rest leaves its object untouched.
    if (!rb.isActive()) {
      mirror(b);
      continue;
    }
    SceneObject& obj = b.body->object();
    const Pose pose = bodyObjectPose(b);
    obj.setPositionAndRotation(pose.p, pose.q);
    // Read back from the object rather than taken from `pose`: rounding on the way through parent
    // transforms would otherwise look like a teleport in the next sync().
    b.last = objectPose(obj);
    mirror(b);
  }
}

// Events queued since the last delivery go out first, so they precede those of this step. Handlers
// may change the scene, but ensure() has already run by then.
void PhysicsWorld::Impl::step(double dt) {
  ensure();
  deliver();
  sync();
  // With zero substeps allowed, Bullet advances exactly once by dt instead of saving up time and
  // interpolating.
  world->stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
  ++steps;
  writeBack();
  // writeBack() may have moved bodies back to their anchors, so the boxes are refreshed after it.
  world->updateAabbs();
  collect();
  deliver();
}

BodyEntry* PhysicsWorld::Impl::live(const RigidBody& b) {
  ensure();
  return b.entry_ && b.entry_->inWorld ? b.entry_ : nullptr;
}

// Does for one body what sync() does for moved dynamic ones, without waking it. If code moved an
// object to x = 5, a push at x = 6 then has an arm of 1 m from a centre at the object's origin,
// not one measured from the old place. Kinematic bodies come back as they are.
BodyEntry* PhysicsWorld::Impl::synced(const RigidBody& b) {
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

// ---- the world as the engine and components see it -------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
// Defined here because Impl is an incomplete type in the header, and unique_ptr needs the whole
// type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(double dt) { impl_->step(dt); }

void PhysicsWorld::addStateTo(Digest& digest) const {
  for (const auto& [serial, entry] : impl_->bodies) {
    // Not the serial: a replay that starts in a fresh engine numbers from 1 again.
    if (!entry->rb || !entry->inWorld) continue;
    const btRigidBody& rb = *entry->rb;
    const btTransform& t = rb.getWorldTransform();
    const btQuaternion q = t.getRotation();
    // Thirteen numbers per body: position 3, rotation 4, linear and angular velocity 3 each.
    // Changing their order or count changes the digest.
    const btScalar values[] = {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(), q.x(), q.y(), q.z(), q.w(),
                               rb.getLinearVelocity().x(), rb.getLinearVelocity().y(), rb.getLinearVelocity().z(),
                               rb.getAngularVelocity().x(), rb.getAngularVelocity().y(), rb.getAngularVelocity().z()};
    digest.add(values);
  }
}

void PhysicsWorld::endFrame() { impl_->deliver(); }

// Waiting events are dropped, not delivered. The Bullet world itself stays until the next ensure()
// replaces it.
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

// The entry keeps its serial, so a changed collider keeps its place in the order of pairs.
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
  // Taking the body out and adding it again is needed only when the kinematic state really
  // differs.
  const bool kinematicSwitch = e->rb->isKinematicObject() != b.isKinematic();
  impl_->applyMode(*e, kinematicSwitch);
  // Newly frozen axes hold the present pose, not an older anchor.
  impl_->setAnchor(*e);
}

RigidBody* PhysicsWorld::bodyOf(const Collider& c) {
  impl_->ensure();
  return c.entry_ && c.entry_->body ? c.entry_->body->body : nullptr;
}

// The factor works per axis: (3, 4, 0) with a factor of (1, 0, 1) becomes (3, 0, 0). A body that
// is not simulated keeps the full value in its component; a kinematic one ignores the call.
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

// Linear velocity plus spin cross arm: a spin of (0, 2, 0) at an arm of (1, 0, 0) adds (0, 0, -2).
// When the body is not simulated, only the stored linear velocity is returned.
Vec3 PhysicsWorld::pointVelocity(const RigidBody& b, Vec3 p) {
  if (BodyEntry* e = impl_->synced(b)) {
    return qv(e->rb->getVelocityInLocalPoint(bt(p) - e->rb->getCenterOfMassPosition()));
  }
  return b.velocity_;
}

// The velocity change along `dir` at `p` per unit of impulse along `dir`. Through the centre of an
// unconstrained 2 kg body it is 0.5; off centre the turning term adds to it. `dir` should be unit
// length, as doubling it gives four times the result. Zero means that no push moves the body.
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

// Takes one snapshot that later reads and pushes work on. synced() comes first, so the snapshot
// already contains a pending teleport.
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
  // Once found, the teleport has been applied, so nothing is pending.
  if (found_ || !e || body_.isKinematic()) return false;
  const PhysicsWorld::Impl& impl = *world_->impl_;
  // Not known before the world is brought up to date: say so, to be careful.
  if (!e->inWorld || impl.structureDirty || impl.rebuildWorld) return true;
  return !(objectPose(body_.object()) == e->last);
}

float BodyPush::inverseMassAt(Vec3 p, Vec3 dir) {
  if (!found_) find();
  if (!live_ || kinematic_) return 0;
  // Reading the Bullet body directly agrees with the held-back pushes, because they change only
  // velocities, never pose, mass or inertia.
  const btRigidBody& rb = *entry_->rb;
  const btVector3 r = bt(p) - rb.getCenterOfMassPosition();
  const btVector3 d = bt(dir);
  const btVector3 rxd = r.cross(d);
  const btVector3 linear = d * rb.getLinearFactor();
  return rb.getInvMass() * linear.dot(d) + rxd.dot((rb.getInvInertiaTensorWorld() * rxd) * rb.getAngularFactor());
}

void BodyPush::done() {
  if (!pushed_) return;
  // Cleared so that the destructor's call after an explicit one writes nothing. The flag is set
  // only for a live body, so the entry below is not null.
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

// Forces gather until the step, while impulses change the velocity at once. The two modes that
// ignore mass multiply by it first: an acceleration of 3 on 2 kg becomes a force of 6, which
// Bullet divides back to 3.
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

// Scaling by mass evens out only the linear part; the turn still depends on the body's inertia.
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

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(Vec3 g) {
  impl_->gravity = g;
  if (impl_->world) impl_->world->setGravity(bt(g));
  for (auto& [s, b] : impl_->bodies) {
    // The world's setter can write the new gravity to its bodies too, so those that opted out are
    // set to zero after it.
    if (b->rb && !b->body->useGravity()) b->rb->setGravity(btVector3(0, 0, 0));
    if (b->rb) b->rb->activate(true);
  }
}

// Counts the state as it stands, without ensure(), so changes not yet resolved do not show.
PhysicsStats PhysicsWorld::stats() const {
  PhysicsStats s;
  for (auto& [k, b] : impl_->bodies) s.bodies += b->inWorld ? 1 : 0;
  for (auto& [k, c] : impl_->colliders) s.staticColliders += (!c->body && c->inWorld) ? 1 : 0;
  for (const PairState& p : impl_->pairs) (p.trigger ? s.triggerPairs : s.contactPairs) += 1;
  s.steps = impl_->steps;
  return s;
}

// ---- free functions ---------------------------------------------------------------

Vec3 gravity(Engine& engine) { return engine.system<PhysicsWorld>().gravity(); }

void setGravity(Engine& engine, Vec3 g) { engine.system<PhysicsWorld>().setGravity(g); }

}  // namespace qm
