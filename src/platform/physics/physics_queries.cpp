// Queries of the physics world: ray casts (one or a batch, walking the broadphase
// trees) and the capsule sweep of the character mover.
//
// Ray tests are exact for boxes, spheres and capsules (Bullet's convex ray cast
// is off by centimetres on large boxes, which a suspension feels); meshes and
// height fields use Bullet's triangle ray test, which is exact.

#include "platform/physics/physics_world_impl.h"

#include <LinearMath/btAabbUtil2.h>

namespace qm {

namespace {

// Slab test in the box's own frame: tmin is the latest entry into a slab, tmax the earliest exit,
// and the ray hits only while tmin stays at or below tmax. With half extents of 1, an origin of
// (-3, 0, 0) and direction (1, 0, 0), x gives t1 = 2 and t2 = 4, y and z are parallel and inside,
// so t is 2 and the normal (-1, 0, 0). `out` is written only on a hit.
bool rayBox(const btVector3& half, const btTransform& xf, const Vec3& o, const Vec3& d, float tMax, RayHit& out) {
  const glm::mat3 basis = glm::mat3_cast(qq(xf.getRotation()));
  // The basis is a pure rotation, so its transpose is its inverse.
  const glm::mat3 inv = glm::transpose(basis);
  const Vec3 lo = inv * (o - qv(xf.getOrigin()));
  const Vec3 ld = inv * d;
  float tmin = -1e30f, tmax = 1e30f;
  int axis = -1;
  float sign = 1;
  for (int i = 0; i < 3; ++i) {
    const float h = half[i];
    // A ray parallel to this slab would divide by almost zero. It either lies outside the slab and
    // misses the box, or the slab puts no limit on it.
    if (std::abs(ld[i]) < 1e-9f) {
      if (lo[i] < -h || lo[i] > h) return false;
      continue;
    }
    float t1 = (-h - lo[i]) / ld[i], t2 = (h - lo[i]) / ld[i];
    // A ray moving along +axis enters through the negative face, hence -1. When the direction is
    // negative t1 comes out larger, and the swap turns the entry face to the positive one.
    float s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    // The face entered last is the one the ray really hits, so its axis and sign give the normal.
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

// Solves |m + d t|² = r² with a leading coefficient of 1, so d must be a unit vector. From (-3, 0,
// 0) along +x at a unit sphere on the origin, b = -3, cc = 8 and disc = 1, which gives t = 3 - 1 =
// 2.
bool raySphere(const Vec3& c, float r, const Vec3& o, const Vec3& d, float tMax, RayHit& out) {
  const Vec3 m = o - c;
  const float b = glm::dot(m, d);
  const float cc = glm::dot(m, m) - r * r;
  if (cc <= 0) return false;  // inside
  const float disc = b * b - cc;
  // The origin is outside by now, so b > 0 means that the centre lies behind the ray and both
  // roots are negative.
  if (disc < 0 || b > 0) return false;
  const float t = -b - std::sqrt(disc);
  if (t < 0 || t > tMax) return false;
  out.t = t;
  out.normal = glm::normalize(o + d * t - c);
  return true;
}

// Tests the two cap spheres and the cylinder between them and keeps the nearest hit. Whole spheres
// will do for the caps: for a ray from outside the capsule, the halves sunk into the cylinder are
// reached later than its surface.
bool rayCapsule(const btCapsuleShape& cap, const btTransform& xf, const Vec3& o, const Vec3& d, float tMax,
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
  // best.t shrinks with each hit and is passed on as the limit, so a later part can only win by
  // being no farther.
  if (raySphere(a, r, o, d, best.t, h)) best = h, any = true;
  if (raySphere(b, r, o, d, best.t, h)) best = h, any = true;
  // The cylinder between the caps.
  const Vec3 m = o - a;
  const float len = 2 * half;
  if (len > 0) {
    // Taking out the parts along the axis leaves a ray against a circle in the plane across it. A
    // is zero when the ray runs parallel to the axis; then only the caps can be hit.
    const Vec3 dp = d - axis * glm::dot(d, axis);
    const Vec3 mp = m - axis * glm::dot(m, axis);
    const float A = glm::dot(dp, dp), B = 2 * glm::dot(dp, mp), C = glm::dot(mp, mp) - r * r;
    if (A > 1e-12f && C > 0) {
      const float disc = B * B - 4 * A * C;
      if (disc >= 0) {
        // With r = 0.5, half = 1, up along y and a ray from (-3, 0, 0) along +x: A = 1, B = -6, C
        // = 8.75, disc = 1, so t = (6 - 1) / 2 = 2.5.
        const float t = (-B - std::sqrt(disc)) / (2 * A);
        // The distance of the hit from cap centre `a` along the axis. Outside 0..len the point is
        // on the endless cylinder but not on the capsule; in the example it is 1 of 2.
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
bool rayShape(const btCollisionShape* shape, const btTransform& xf, const Vec3& o, const Vec3& d, float tMax,
              RayHit& out, int& child, const btCollisionObject* obj) {
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return rayBox(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), xf, o, d, tMax, out);
    case SPHERE_SHAPE_PROXYTYPE:
      return raySphere(qv(xf.getOrigin()), static_cast<const btSphereShape*>(shape)->getRadius(), o, d, tMax, out);
    case CAPSULE_SHAPE_PROXYTYPE:
      return rayCapsule(*static_cast<const btCapsuleShape*>(shape), xf, o, d, tMax, out);
    // Each child is tested at its own world transform, with the best distance so far as its limit.
    // `child` receives the index of the winning child; for a shape that is no compound it keeps
    // the caller's value.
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
      // Bullet reports a fraction of the segment from..to, which is tMax long, so a fraction of
      // 0.25 on a 20 unit ray is a distance of 5.
      out.t = cb.m_closestHitFraction * tMax;
      out.normal = glm::normalize(qv(cb.m_hitNormalWorld));
      // A triangle can be hit from either side; the flip makes the normal face back along the ray.
      if (glm::dot(out.normal, d) > 0) out.normal = -out.normal;
      return true;
    }
  }
}

// Precomputes what btRayAabb2 needs, so that testing one ray against many boxes costs no
// divisions. lambdaMax is in the units of `d`, a distance only because `d` has unit length.
BroadRay broadRay(const Vec3& origin, const Vec3& d, float maxDistance) {
  BroadRay r;
  r.from = bt(origin);
  const btVector3 dir = bt(d);
  for (int i = 0; i < 3; ++i) {
    // A huge finite number stands in for 1/0: an infinity times a zero distance to a box face
    // would give NaN in the box test.
    r.inverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
    r.signs[i] = r.inverse[i] < 0;
  }
  r.lambdaMax = maxDistance;
  return r;
}

// The broadphase's own test of a ray against a tree box (as btDbvt's ray test).
bool rayMeetsBox(const BroadRay& r, const btDbvtVolume& v) {
  // The order matters: r.signs picks from this array, 0 for the minimum corner and 1 for the
  // maximum, to find the near and far face on each axis.
  const btVector3 bounds[2] = {v.Mins(), v.Maxs()};
  btScalar tmin = 1.f;
  return btRayAabb2(r.from, r.inverse, r.signs, bounds, tmin, 0.f, r.lambdaMax);
}

// Calls `leaf(node, proxy)` for every leaf of the broadphase's trees whose box
// meets `box`, walking them with `stack` (kept between calls for its storage).
template <class Leaf>
void forEachLeafIn(const btDbvtBroadphase& broadphase, const btDbvtVolume& box,
                   std::vector<const btDbvtNode*>& stack, Leaf leaf) {
  for (const btDbvt& tree : broadphase.m_sets) {
    if (!tree.m_root) continue;
    // clear() keeps the capacity, so the walk stops allocating once the stack has grown to its
    // working size. `leaf` must neither use this stack nor change the trees.
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
      const btDbvtNode* node = stack.back();
      stack.pop_back();
      // An inner node's box encloses its children, so one miss drops the whole subtree.
      if (!Intersect(node->volume, box)) continue;
      if (node->isinternal()) {
        stack.push_back(node->childs[0]);
        stack.push_back(node->childs[1]);
        continue;
      }
      leaf(node, static_cast<const btBroadphaseProxy*>(node->data));
    }
  }
}

}  // namespace

// Collects candidates from the broadphase, then lets nearest() do the exact tests. `direction` may
// have any length above zero. The candidate list and the tree stack are kept between calls, so
// casts on one world must not overlap or nest.
bool PhysicsWorld::Impl::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, const QueryFilter& filter) {
  ensure();
  const float len = glm::length(direction);
  // Written as negated comparisons so that a NaN length or distance is turned away too.
  if (!(len > 0) || !(maxDistance > 0)) return false;
  const Vec3 d = direction / len;
  const Vec3 to = origin + d * maxDistance;
  // The trees' walk: the segment's box prunes (cheaper than the ray's test on
  // every node), the ray's own test picks the leaves, as Bullet's ray test would.
  // A static-only cast skips the bodies' leaves.
  rayFound.clear();
  const BroadRay r = broadRay(origin, d, maxDistance);
  // Grows with the ray: a cast of 100 units gets 0.11 on each side, one of 0.5 gets 0.011. It also
  // gives thickness to the box of a ray that runs along an axis.
  const Vec3 margin = Vec3(std::max(maxDistance, 1.0f) * 1e-3f + 1e-2f);
  const btDbvtVolume box = btDbvtVolume::FromMM(bt(glm::min(origin, to) - margin), bt(glm::max(origin, to) + margin));
  // place() grows the static bounds for each static object it adds to the world, so a static-only
  // ray that misses them can skip the walk.
  if (filter.staticOnly && !Intersect(box, btDbvtVolume::FromMM(staticMin, staticMax))) return false;
  const int groups = filter.staticOnly ? kGroupStaticSolid | kGroupStaticTrigger : ~0;
  forEachLeafIn(*broadphase, box, treeStack, [&](const btDbvtNode* node, const btBroadphaseProxy* proxy) {
    if (!(proxy->m_collisionFilterGroup & groups) || !rayMeetsBox(r, node->volume)) return;
    rayFound.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  });
  return nearest(rayFound, origin, d, maxDistance, hit, filter);
}

// Walks the trees once with a box around all the rays, sorts the leaves into one candidate list
// per ray, then resolves each ray by itself. `hits` and `found` need room for n entries; found[i]
// is written for every ray, hits[i] only where it hits.
void PhysicsWorld::Impl::raycastBatch(const RayQuery* rays, std::size_t n, RaycastHit* hits, bool* found, const QueryFilter& filter) {
  ensure();
  // Only ever grown, so the inner lists keep their storage when a smaller batch follows. Entries
  // past n may hold old candidates and must not be read.
  if (batchFound.size() < n) batchFound.resize(n);
  batchRays.resize(n);
  // A zero direction marks a ray that is skipped; the later loops test for it instead of repeating
  // the length checks.
  batchDirs.assign(n, Vec3(0));
  std::vector<BroadRay>& broad = batchRays;
  std::vector<Vec3>& dirs = batchDirs;
  // Starts inside out, so the first valid ray sets both corners.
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
  forEachLeafIn(*broadphase, box, treeStack, [&](const btDbvtNode* node, const btBroadphaseProxy* proxy) {
    for (std::size_t i = 0; i < n; ++i) {
      if (dirs[i] == Vec3(0) || !rayMeetsBox(broad[i], node->volume)) continue;
      batchFound[i].push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
  });
  for (std::size_t i = 0; i < n; ++i) {
    if (dirs[i] == Vec3(0)) continue;
    // Layers, triggers, the ignored body and static-only are applied here; the walk above gathers
    // candidates without looking at the filter.
    found[i] = nearest(batchFound[i], rays[i].origin, dirs[i], rays[i].maxDistance, &hits[i], filter);
  }
}

// Runs the exact test on each candidate and keeps the closest collider that passes the filter. The
// result does not depend on the order of the candidates, as equal distances are settled by serial.
bool PhysicsWorld::Impl::nearest(const std::vector<const btCollisionObject*>& candidates, const Vec3& origin,
                                 const Vec3& d, float maxDistance, RaycastHit* hit, const QueryFilter& filter) {
  // -1 means that nothing is ignored. Static objects carry the user index -1 as well, so the
  // comparison below must run only for ids from 0 up, or it would drop all of them.
  const int ignoreId = filter.ignoreBody && filter.ignoreBody->entry_ ? filter.ignoreBody->entry_->id : -1;
  bool any = false;
  RayHit best;
  best.t = maxDistance;
  ColliderEntry* bestCollider = nullptr;
  for (const btCollisionObject* o : candidates) {
    if (!filter.hitTriggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
    if (ignoreId >= 0 && o->getUserIndex() == ignoreId) continue;
    if (filter.staticOnly && o->getUserIndex() >= 0) continue;  // a body's
    RayHit h;
    int child = -1;
    // best.t is the limit, so farther shapes fail early, while a hit at exactly the same distance
    // still gets through to the tie rule.
    if (!rayShape(o->getCollisionShape(), o->getWorldTransform(), origin, d, best.t, h, child, o)) continue;
    ColliderEntry* c = colliderAt(o, child);
    if (!c) continue;
    const int layer = c->collider->object().layer();
    // Bit n of the mask stands for layer n: layer 3 is tested with 1 << 3 = 8.
    if (!(filter.layerMask & (1u << static_cast<unsigned>(layer)))) continue;
    // Ties go to the collider that became active first, whatever order the broadphase gave.
    if (any && h.t == best.t && bestCollider && bestCollider->serial < c->serial) continue;
    best = h;
    bestCollider = c;
    any = true;
  }
  if (!any) return false;
  // `hit` may be null when the caller only wants to know whether something is in the way.
  if (hit) {
    hit->point = origin + d * best.t;
    hit->normal = best.normal;
    hit->distance = best.t;
    hit->collider = bestCollider->collider;
    hit->rigidbody = bestCollider->body ? bestCollider->body->body : nullptr;
  }
  return true;
}

// Moves an upright capsule, without turning it, from `from` to `to` and reports the first solid
// contact as a fraction of the way. `fraction` and `normal` are left alone when nothing is hit.
bool PhysicsWorld::Impl::sweepCapsule(float radius, float height, Vec3 from, Vec3 to, float& fraction, Vec3& normal,
                                      const RigidBody* ignore) {
  ensure();
  const Vec3 motion = to - from;
  if (!(glm::length(motion) > 1e-7f)) return false;
  // `height` counts the caps, while Bullet wants only the length between their centres: radius 0.4
  // and height 1.8 give 1.0. A height below two radii becomes a sphere.
  btCapsuleShape capsule(std::max(radius, 0.01f), std::max(height - 2 * radius, 0.0f));
  struct Callback : btCollisionWorld::ClosestConvexResultCallback {
    Callback(const btVector3& a, const btVector3& b, int ignoreId, Vec3 m)
        : ClosestConvexResultCallback(a, b), ignore(ignoreId), motion(m) {}
    int ignore;
    Vec3 motion;
    // Replaces Bullet's group and mask test, so only triggers and the ignored body are left out.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
      return ignore < 0 || o->getUserIndex() != ignore;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      const btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // Without this, a capsule already touching a wall would be stopped at once even when it
      // moves off or slides along it.
      if (glm::dot(qv(n), motion) >= 0) return m_closestHitFraction;  // moving away from it
      // The base class expects fractions no larger than the closest so far, so later hits are
      // dropped before they reach it.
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

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, const QueryFilter& filter) {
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

bool raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit,
             const QueryFilter& filter) {
  return engine.system<PhysicsWorld>().raycast(origin, direction, maxDistance, hit, filter);
}

// The offset goes in unnormalised, since raycast() divides by its length; `len` caps the ray at
// `end`. Equal points give no hit.
bool lineCast(Engine& engine, Vec3 start, Vec3 end, RaycastHit* hit, const QueryFilter& filter) {
  const Vec3 d = end - start;
  const float len = glm::length(d);
  if (!(len > 0)) return false;
  return engine.system<PhysicsWorld>().raycast(start, d, len, hit, filter);
}

}  // namespace qm
