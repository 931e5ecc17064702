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
// pointing from the second box towards the first; false when they are apart. The
// fifteen axes of the separating-axis test, worked in the first box's frame.
bool boxOverlap(const btTransform& ta, const btVector3& ea, const btTransform& tb, const btVector3& eb,
                btScalar& depth, btVector3& normal) {
  const btMatrix3x3& ba = ta.getBasis();
  const btMatrix3x3& bb = tb.getBasis();
  const btVector3 d = tb.getOrigin() - ta.getOrigin();
  btScalar r[3][3], absR[3][3], t[3];
  const btVector3 a[3] = {ba.getColumn(0), ba.getColumn(1), ba.getColumn(2)};
  const btVector3 b[3] = {bb.getColumn(0), bb.getColumn(1), bb.getColumn(2)};
  for (int i = 0; i < 3; ++i) {
    t[i] = d.dot(a[i]);
    for (int j = 0; j < 3; ++j) {
      r[i][j] = a[i].dot(b[j]);
      absR[i][j] = btFabs(r[i][j]);
    }
  }
  btScalar best = BT_LARGE_FLOAT;
  int bestKind = 0, bestI = 0, bestJ = 0;  // kind 0: a's face, 1: b's face, 2: an edge pair
  auto keep = [&](btScalar overlap, int kind, int i, int j) {
    if (overlap < best) {
      best = overlap;
      bestKind = kind;
      bestI = i;
      bestJ = j;
    }
  };
  for (int i = 0; i < 3; ++i) {
    const btScalar rb = eb.x() * absR[i][0] + eb.y() * absR[i][1] + eb.z() * absR[i][2];
    const btScalar overlap = ea[i] + rb - btFabs(t[i]);
    if (overlap <= 0) return false;
    keep(overlap, 0, i, 0);
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar ra = ea.x() * absR[0][j] + ea.y() * absR[1][j] + ea.z() * absR[2][j];
    const btScalar dist = btFabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]);
    const btScalar overlap = ra + eb[j] - dist;
    if (overlap <= 0) return false;
    keep(overlap, 1, j, 0);
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const btScalar len2 = 1 - r[i][j] * r[i][j];
      if (len2 < btScalar(1e-6)) continue;  // parallel edges: the face axes decide
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const btScalar ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      const btScalar rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      const btScalar dist = btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      const btScalar overlap = ra + rb - dist;
      if (overlap <= 0) return false;
      keep(overlap / btSqrt(len2), 2, i, j);
    }
  }
  btVector3 axis = bestKind == 0 ? a[bestI] : bestKind == 1 ? b[bestI] : a[bestI].cross(b[bestJ]).normalized();
  if (axis.dot(d) > 0) axis = -axis;
  depth = best;
  normal = axis;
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
