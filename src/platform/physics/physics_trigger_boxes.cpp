// Box against box where one of the two is a trigger. A trigger only needs to know
// whether the boxes overlap, not where they touch: a separating-axis test gives
// that, and the pair's manifold holds one point, inside both boxes, exactly while
// they overlap. Solid pairs keep Bullet's own box-box contacts.

#include "platform/physics/physics_world_impl.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <new>

namespace qm::physics_detail {

namespace {

// How far two boxes overlap along their axis of least overlap, and that axis
// pointing from the second box towards the first; false when they are apart.
bool boxOverlap(const btTransform& ta, const btVector3& ea, const btTransform& tb, const btVector3& eb,
                btScalar& depth, btVector3& normal) {
  const btMatrix3x3& ra = ta.getBasis();
  const btMatrix3x3& rb = tb.getBasis();
  const btVector3 t = tb.getOrigin() - ta.getOrigin();
  btVector3 axesA[3], axesB[3];
  for (int i = 0; i < 3; ++i) {
    axesA[i] = ra.getColumn(i);
    axesB[i] = rb.getColumn(i);
  }
  btScalar best = BT_LARGE_FLOAT;
  btVector3 bestAxis(0, 1, 0);
  auto test = [&](btVector3 axis) {
    const btScalar len2 = axis.length2();
    if (len2 < btScalar(1e-8)) return true;  // parallel edges: covered by the face axes
    axis /= btSqrt(len2);
    const btScalar pa = ea.x() * btFabs(axis.dot(axesA[0])) + ea.y() * btFabs(axis.dot(axesA[1])) +
                        ea.z() * btFabs(axis.dot(axesA[2]));
    const btScalar pb = eb.x() * btFabs(axis.dot(axesB[0])) + eb.y() * btFabs(axis.dot(axesB[1])) +
                        eb.z() * btFabs(axis.dot(axesB[2]));
    const btScalar d = axis.dot(t);
    const btScalar overlap = pa + pb - btFabs(d);
    if (overlap <= 0) return false;
    if (overlap < best) {
      best = overlap;
      bestAxis = d > 0 ? -axis : axis;
    }
    return true;
  };
  for (int i = 0; i < 3; ++i) {
    if (!test(axesA[i]) || !test(axesB[i])) return false;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!test(axesA[i].cross(axesB[j]))) return false;
    }
  }
  depth = best;
  normal = bestAxis;
  return true;
}

class TriggerBoxBoxAlgorithm final : public btActivatingCollisionAlgorithm {
 public:
  TriggerBoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b)
      : btActivatingCollisionAlgorithm(ci, a, b) {
    if (m_dispatcher->needsCollision(a->getCollisionObject(), b->getCollisionObject()))
      manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
  }
  ~TriggerBoxBoxAlgorithm() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult* result) override {
    if (!manifold_) return;
    result->setPersistentManifold(manifold_);
    manifold_->clearManifold();
    const auto* boxA = static_cast<const btBoxShape*>(a->getCollisionShape());
    const auto* boxB = static_cast<const btBoxShape*>(b->getCollisionShape());
    btScalar depth = 0;
    btVector3 normal;
    if (!boxOverlap(a->getWorldTransform(), boxA->getHalfExtentsWithMargin(), b->getWorldTransform(),
                    boxB->getHalfExtentsWithMargin(), depth, normal))
      return;
    // A point on b's side, `depth` inside a along the normal.
    const btVector3 mid = (a->getWorldTransform().getOrigin() + b->getWorldTransform().getOrigin()) * btScalar(0.5);
    result->addContactPoint(normal, mid - normal * (depth * btScalar(0.5)), -depth);
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_ = nullptr;
};

bool isTrigger(const btCollisionObjectWrapper* w) {
  return (w->getCollisionObject()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

struct BoxBoxCreate final : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override {
    if (isTrigger(a) || isTrigger(b)) {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerBoxBoxAlgorithm));
      return new (mem) TriggerBoxBoxAlgorithm(ci, a, b);
    }
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btBoxBoxCollisionAlgorithm));
    return new (mem) btBoxBoxCollisionAlgorithm(nullptr, ci, a, b);
  }
};

}  // namespace

void useTriggerBoxOverlaps(btCollisionDispatcher& dispatcher) {
  static BoxBoxCreate create;
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &create);
}

}  // namespace qm::physics_detail
