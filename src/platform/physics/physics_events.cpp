// Contact and trigger events: after each step the world compares the touching
// pairs with those of the step before, queues enter, stay, leave and collision
// events, and delivers each to the components of both objects.

#include "platform/physics/physics_world_impl.h"

#include "platform/core/registry.h"

namespace qm {

// Forgets the pairs this collider takes part in, queuing an exit for each trigger pair first;
// solid pairs end without an event. With the pairs gone from the list, the next collect cannot
// queue a second exit for them. The entries are read here, so e must still exist, and the exits
// wait in the queue until deliver runs.
void PhysicsWorld::Impl::purgePairs(ColliderEntry* e) {
  auto gone = [&](const PairState& p) { return p.a == e || p.b == e; };
  for (const PairState& p : pairs) {
    if (gone(p) && p.trigger) {
      queue.push_back(Event{TriggerPhase::kExit, Side{p.a->collider, p.bodyA}, Side{p.b->collider, p.bodyB}, {}});
    }
  }
  std::erase_if(pairs, gone);
}

// Turns the step's contact points into a sorted list of touching pairs, then compares it with the
// list of the step before to queue events. Nothing is sent from here; deliver does that.
void PhysicsWorld::Impl::collect() {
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
      // A trigger pair needs real overlap, a distance below zero, while a solid pair counts as
      // touching up to kTouchDistance.
      if (trig) {
        if (d >= 0) continue;
        if (!a->body && !b->body) continue;
      } else {
        if (d > kTouchDistance) continue;
        if (!dynamicSide(*a) && !dynamicSide(*b)) continue;
      }
      Vec3 normal = qv(pt.m_normalWorldOnB);
      // The smaller serial goes first, so a pair has the same key whichever way round the manifold
      // lists it and can be matched between steps. The normal points from the second side towards
      // the first, so it has to turn with the swap.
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
  // After the sort the points of one pair lie together, and j runs to the end of the group. Two
  // points of one pair followed by three of another give the ranges (0, 2) and (2, 5).
  for (std::size_t i = 0; i < found.size();) {
    std::size_t j = i;
    PairState p = found[i].key;
    // The bodies are recorded with the pair, and an exit queued in a later step names these, not
    // the ones the colliders belong to by then.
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
    // A side without a body counts as standing still: a first side moving at 3 m/s along X against
    // a static one gives a relative velocity of -3 along X.
    const Vec3 va = p.a->body ? p.a->body->preStepVelocity : Vec3(0);
    const Vec3 vb = p.b->body ? p.b->body->preStepVelocity : Vec3(0);
    data->relativeVelocity = vb - va;
    return data;
  };

  // Compare with the pairs of the previous step (both sorted).
  std::size_t i = 0, k = 0;
  // Merges the two lists by taking the smaller key at each turn. A pair only in the new list has
  // started, one only in the old list has ended, and one in both goes on: with old pairs 1 and 3
  // and new pairs 2 and 3, pair 1 ends, 2 starts and 3 stays. When one list runs out, the rest of
  // the other is taken.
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
      // A solid pair that goes on touching queues nothing, since its only event belongs to the
      // first step.
      if (p.trigger)
        queue.push_back(Event{TriggerPhase::kStay, Side{p.a->collider, p.bodyA}, Side{p.b->collider, p.bodyB}, {}});
      ++i;
      ++k;
    }
  }
  // This step's pairs become the ones the next step compares with.
  pairs.swap(now);
}

void PhysicsWorld::Impl::deliver() {
  // A call made from inside a receiver returns at once. Events queued meanwhile are still sent,
  // because the running loop reads the queue's size anew at each turn.
  if (delivering) return;
  delivering = true;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    // Taken out of the queue (a receiver may queue more, which moves the queue).
    Event e = std::move(queue[i]);
    send(e, false);
    send(e, true);
  }
  queue.clear();
  delivering = false;
}

// Sends one event to one side, the second when flip is set. Receivers sit on the collider's object
// and, where it is a different one, on its body's object. If either collider is gone by now, the
// event is dropped.
void PhysicsWorld::Impl::send(const Event& e, bool flip) {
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
    // The contact is stored as the first side sees it, so the second side gets its directions
    // reversed: an impulse of (0, 5, 0) becomes (0, -5, 0).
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
    // Only components that take this kind of event are called.
    const unsigned hook = e.kind == TriggerPhase::kEnter   ? kHookTriggerEnter
                          : e.kind == TriggerPhase::kStay  ? kHookTriggerStay
                          : e.kind == TriggerPhase::kExit  ? kHookTriggerExit
                                                           : kHookCollisionEnter;
    constexpr std::size_t kInlineReceivers = 8;
    Ref<Component> inlineReceivers[kInlineReceivers];
    std::vector<Ref<Component>> heapReceivers;
    Ref<Component>* receivers = inlineReceivers;
    std::size_t count = 0;
    for (const auto& c : target->components()) {
      if (!c->takesHooks(hook)) continue;
      // The ninth receiver moves the first eight to the vector, and later ones are appended there.
      // The pointer stays null until the loop is done, because a growing vector may move its
      // elements.
      if (count == kInlineReceivers) {
        heapReceivers.assign(inlineReceivers, inlineReceivers + kInlineReceivers);
        receivers = nullptr;
      }
      if (receivers == inlineReceivers) {
        receivers[count] = Ref<Component>(c.get());
      } else {
        heapReceivers.emplace_back(c.get());
      }
      ++count;
    }
    if (count > kInlineReceivers) receivers = heapReceivers.data();
    for (std::size_t i = 0; i < count; ++i) {
      Component* c = receivers[i].get();
      // An earlier call may have destroyed or disabled this receiver, so it is checked again just
      // before its turn.
      if (!c || !c->isActive()) continue;
      Collider* otherNow = other.collider.get();
      // Without the other collider there is nothing to report, so the remaining receivers are
      // skipped, those on the body's object included.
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

// Needs collider to be set; it is null in a default-made Collision, and send fills it in before
// onCollisionEnter is called.
SceneObject& Collision::object() const { return collider->object(); }

}  // namespace qm
