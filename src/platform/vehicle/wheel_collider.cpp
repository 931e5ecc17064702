#include "platform/vehicle/wheel_collider.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
constexpr int kFrictionIterations = 6;
constexpr float kHalfPi = 1.5707963f;

RigidBody* activeBodyAbove(const SceneObject& o) {
  for (const SceneObject* s = &o; s; s = s->parent()) {
    for (const auto& c : s->components()) {
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->isActive()) return rb;
    }
  }
  return nullptr;
}
}  // namespace

RayQuery WheelCollider::groundRay(const Quat& bodyRot) {
  const SceneObject& o = object();
  up_ = bodyRot * kUp;
  const float travel = std::max(suspensionDistance, 0.01f);
  // The ray starts a wheel radius above the strut top, so that a strut pushed
  // below the ground (a hard landing) still finds the ground and pushes back.
  const float lift = std::max(radius, 0.05f);
  return RayQuery{o.position() + o.rotation() * center + up_ * lift, -up_, travel + radius + lift};
}

void WheelCollider::sense(RigidBody& body, const Quat& bodyRot, float g, float dt, float weightShare) {
  const RayQuery ray = groundRay(bodyRot);
  RaycastHit h;
  QueryFilter filter;
  filter.ignoreBody = &body;
  const bool grounded = raycast(engine(), ray.origin, ray.direction, ray.maxDistance, &h, filter);
  land(ray, grounded, h, body, g, dt, weightShare);
}

void WheelCollider::land(const RayQuery& ray, bool grounded, const RaycastHit& h, const RigidBody& body, float g,
                         float dt, float weightShare) {
  const Vec3 down = ray.direction;
  const float travel = std::max(suspensionDistance, 0.01f);
  const float reach = ray.maxDistance;
  const Vec3 mount = ray.origin + down * (reach - travel - radius);  // the strut top
  grounded_ = grounded;
  if (!grounded_) {
    compression_ = 0;
    lastCompression_ = 0;
    hub_ = mount + down * travel;
    hit_ = WheelHit{};
    hit_.point = hub_ + down * radius;
    hit_.normal = up_;
    return;
  }
  compression_ = reach - h.distance;
  hub_ = ray.origin + down * (h.distance - radius);
  const float k = suspensionSpring > 0 ? suspensionSpring : weightShare / (0.5f * travel);
  const float sprung = g > 0 ? weightShare / g : body.mass();
  const float c = suspensionDamper > 0 ? suspensionDamper : 2 * dampingRatio * std::sqrt(k * sprung);
  const float speed = lastCompression_ < 0 ? 0.0f : (compression_ - lastCompression_) / dt;
  lastCompression_ = compression_;
  const float maxForce = maxSuspensionForce > 0 ? maxSuspensionForce : 3 * weightShare;
  const float force = std::clamp(k * std::min(compression_, travel) + c * speed, 0.0f, maxForce);
  hit_ = WheelHit{};
  hit_.point = h.point;
  hit_.normal = h.normal;
  hit_.force = force;
  hit_.collider = h.collider;
  surface_ = h.collider ? std::max(h.collider->surfaceGrip, 0.0f) : 1.0f;
}

void WheelCollider::simulate(std::vector<WheelCollider*>& wheels, RigidBody& body, float dt) {
  BodyPush push(body);
  simulate(wheels, push, dt);
}

void WheelCollider::simulate(std::vector<WheelCollider*>& wheels, BodyPush& push, float dt) {
  if (wheels.empty()) return;
  RigidBody& body = push.body();
  Engine& engine = body.engine();
  const Vec3 g = gravity(engine);
  const float gLength = glm::length(g);
  const float weightShare = body.mass() * gLength / static_cast<float>(wheels.size());
  const bool kinematic = body.isKinematic();
  const Quat bodyRot = body.object().rotation();

  // Suspension. The wheels' rays go out together unless the body is about to
  // follow a move of its object: that move changes the broadphase between rays.
  const bool together = !push.movePending();
  constexpr std::size_t kRays = 8;
  RayQuery rays[kRays];
  RaycastHit hits[kRays];
  bool found[kRays];
  QueryFilter filter;
  filter.ignoreBody = &body;
  PhysicsWorld& world = engine.system<PhysicsWorld>();
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    WheelCollider* w = wheels[i];
    if (together) {
      const std::size_t slot = i % kRays;
      if (slot == 0) {
        const std::size_t count = std::min(kRays, wheels.size() - i);
        for (std::size_t k = 0; k < count; ++k) rays[k] = wheels[i + k]->groundRay(bodyRot);
        world.raycastBatch(rays, count, hits, found, filter);
      }
      w->land(rays[slot], found[slot], hits[slot], body, gLength, dt, weightShare);
    } else {
      w->sense(body, bodyRot, gLength, dt, weightShare);
    }
    if (!w->grounded_ || kinematic) continue;
    WheelHit& hit = w->hit_;
    push.addImpulseAtPosition(hit.normal * (hit.force * dt), hit.point);
    if (w->compression_ > w->suspensionDistance) {
      // Bottomed out: the tyre stops the body's fall like a hard contact.
      const float vn = glm::dot(push.pointVelocity(hit.point) + g * dt, hit.normal);
      const float inv = push.inverseMassAt(hit.point, hit.normal);
      if (vn < 0 && inv > 0) {
        const float j = -vn / inv / static_cast<float>(wheels.size());
        push.addImpulseAtPosition(hit.normal * j, hit.point);
        hit.force += j / dt;
      }
    }
  }

  // Directions and limits.
  for (WheelCollider* wp : wheels) {
    WheelCollider& w = *wp;
    WheelHit& hit = w.hit_;
    const Quat steerRot = glm::angleAxis(glm::radians(w.steerAngle), w.up_);
    const Vec3 forward = steerRot * (bodyRot * kForward);
    Vec3 f = forward - hit.normal * glm::dot(forward, hit.normal);
    f = glm::length(f) > 1e-5f ? glm::normalize(f) : forward;
    const Vec3 s = glm::normalize(glm::cross(hit.normal, f));
    hit.forwardDir = f;
    hit.sidewaysDir = s;
    w.longImpulse_ = w.latImpulse_ = w.brakeImpulse_ = 0;
    w.driveImpulse_ = 0;
    w.maxImpulse_ = 0;
    w.brakeLimit_ = 0;
    w.invF_ = w.invS_ = 0;
    w.saturated_ = false;
    if (!w.grounded_ || kinematic) {
      w.sliding_ = false;
      continue;
    }
    w.driveImpulse_ = w.power ? w.motorTorque / std::max(w.radius, 0.05f) * dt : 0.0f;
    w.maxImpulse_ = hit.force * dt;
    w.brakeLimit_ = (std::max(w.brakeTorque, 0.0f) / std::max(w.radius, 0.05f) + w.rollingResistance * hit.force) * dt;
    w.invF_ = push.inverseMassAt(hit.point, f);
    w.invS_ = push.inverseMassAt(hit.point, s);
  }

  // Friction: sequential impulses over all grounded wheels, each clamped to the
  // tyre's friction ellipse. Velocities are aimed at where gravity would leave
  // them after the step, so a braked truck holds still on a slope.
  if (!kinematic) {
    // The rows of the grounded wheels, gathered once; each iteration works on
    // the same values in the same order as reading them from the wheels.
    struct Row {
      WheelCollider* w;
      Vec3 point, forwardDir, sidewaysDir;
      float massF, massS;        // 1 / inverse mass at the contact, forward and sideways
      float inLimF, inLimS;      // 1 / the friction limits (0 without grip)
      bool gripF, gripS;
      float drive, brakeLimit;
      float lon, lat, brake;
      float limF, scrub;         // forward friction limit; share of it a sideways slide scrubs
      float invS, peakSlip;      // inverse mass sideways; tan of the slip angle at full grip
      float limS;                // sideways friction limit
      bool saturated, sliding;
    };
    constexpr std::size_t kRows = 16;
    Row local[kRows];
    std::vector<Row> heap;
    Row* rows = local;
    if (wheels.size() > kRows) {
      heap.resize(wheels.size());
      rows = heap.data();
    }
    std::size_t n = 0;
    for (WheelCollider* wp : wheels) {
      WheelCollider& w = *wp;
      if (!w.grounded_ || w.maxImpulse_ <= 0 || w.invF_ <= 0 || w.invS_ <= 0) continue;
      const WheelHit& hit = w.hit_;
      // Grip: the tyre's coefficients on this surface, less for a tyre loaded
      // above its static share, and less sideways while it slides.
      float grip = w.surface_;
      if (w.loadSensitivity > 0 && weightShare > 0)
        grip *= std::clamp(1.0f - w.loadSensitivity * (hit.force / weightShare - 1.0f), 0.5f, 1.25f);
      const float limF = w.maxImpulse_ * std::max(w.forwardGrip, 0.0f) * grip;
      const float limS = w.maxImpulse_ * std::max(w.sidewaysGrip, 0.0f) * grip *
                         (w.sliding_ ? std::clamp(w.slideGrip, 0.0f, 1.0f) : 1.0f);
      rows[n++] = Row{&w,
                      hit.point,
                      hit.forwardDir,
                      hit.sidewaysDir,
                      1.0f / w.invF_,
                      1.0f / w.invS_,
                      limF > 0 ? 1.0f / limF : 0.0f,
                      limS > 0 ? 1.0f / limS : 0.0f,
                      limF > 0,
                      limS > 0,
                      w.driveImpulse_,
                      w.brakeLimit_,
                      w.longImpulse_,
                      w.latImpulse_,
                      w.brakeImpulse_,
                      limF,
                      std::clamp(w.slideScrub, 0.0f, 1.0f),
                      w.invS_,
                      w.peakSlipAngle > 0 ? std::tan(glm::radians(std::min(w.peakSlipAngle, 45.0f))) : 0.0f,
                      limS,
                      w.saturated_,
                      false};
    }
    const Vec3 gdt = g * dt;
    for (int iter = 0; iter < kFrictionIterations; ++iter) {
      for (std::size_t i = 0; i < n; ++i) {
        Row& row = rows[i];
        const Vec3 v = push.pointVelocity(row.point) + gdt;
        const float vf = glm::dot(v, row.forwardDir);
        const float vs = glm::dot(v, row.sidewaysDir);
        float lon, lat;
        if (row.peakSlip <= 0) {
          // The rigid tyre: it holds its line up to the friction ellipse, and past
          // it both directions shrink together.
          const float brake = std::clamp(row.brake - vf * row.massF, -row.brakeLimit, row.brakeLimit);
          lon = row.drive + brake;
          lat = row.lat - vs * row.massS;
          const float a = row.gripF ? lon * row.inLimF : 0.0f;
          const float c = row.gripS ? lat * row.inLimS : 0.0f;
          const float r2 = a * a + c * c;
          // sqrt(r2) <= 1 whenever r2 <= 1, so the root is only needed above that.
          const float r = r2 > 1.0f ? std::sqrt(r2) : 1.0f;
          row.saturated = r > 1.0f;
          if (r > 1.0f) {
            const float shrink = 1.0f / r;
            lon *= shrink;
            lat *= shrink;
          }
          if (!row.gripF) lon = 0;
          if (!row.gripS) lat = 0;
        } else {
          // Sideways first: the tyre holds its line before it drives or brakes (the
          // trucks' traction control and ABS), and passes what is left of its
          // friction ellipse along its rolling direction.
          // Below its peak slip angle the tyre is a soft constraint: it lets the
          // wheel slip sideways in proportion to its force, up to the peak slip at
          // full grip (at a standstill it holds rigidly).
          const float give = row.peakSlip * std::abs(vf) * row.inLimS;
          lat = row.gripS ? (row.lat * row.invS - vs) / (row.invS + give) : 0.0f;
          float b = lat * row.inLimS;  // signed share of the sideways limit
          const bool sliding = b > 1.0f || b < -1.0f;
          float scrub = 0;  // share of the forward limit a sliding tyre scrubs
          if (sliding) {
            scrub = row.scrub * std::min(std::abs(b) - 1.0f, 1.0f);
            const float keep = scrub > 0 ? std::sqrt(1.0f - scrub * scrub) : 1.0f;
            b = b > 0 ? keep : -keep;
            lat = b * row.limS;
          }
          // What is left of the ellipse along the wheel, squared: the root is only
          // needed when the drive or brake asks for more.
          const float room2 = row.gripF ? row.limF * row.limF * std::max(0.0f, 1.0f - b * b) : 0.0f;
          const float brakeLimit = std::max(row.brakeLimit, scrub * row.limF);
          const float brake = std::clamp(row.brake - vf * row.massF, -brakeLimit, brakeLimit);
          lon = row.drive + brake;
          const bool tooMuch = lon * lon > room2;
          if (tooMuch) {
            const float room = std::sqrt(room2);
            lon = lon > 0 ? room : -room;
          }
          row.saturated = sliding || tooMuch;
          row.sliding = sliding;
        }
        const Vec3 impulse = row.forwardDir * (lon - row.lon) + row.sidewaysDir * (lat - row.lat);
        push.addImpulseAtPosition(impulse, row.point);
        row.lon = lon;
        row.lat = lat;
        row.brake = lon - row.drive;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Row& row = rows[i];
      row.w->longImpulse_ = row.lon;
      row.w->latImpulse_ = row.lat;
      row.w->brakeImpulse_ = row.brake;
      row.w->saturated_ = row.saturated;
      row.w->sliding_ = row.sliding;
      row.w->hit_.sliding = row.sliding;
    }
  }

  // Spin and slips.
  for (WheelCollider* wp : wheels) {
    WheelCollider& w = *wp;
    const float r = std::max(w.radius, 0.05f);
    if (w.grounded_) {
      const Vec3 v = push.pointVelocity(w.hit_.point);
      const float vf = glm::dot(v, w.hit_.forwardDir);
      const float vs = glm::dot(v, w.hit_.sidewaysDir);
      float surface = vf;
      if (w.saturated_) {
        const float unused = w.driveImpulse_ - w.longImpulse_;
        if (w.power && std::abs(w.driveImpulse_) > std::abs(w.longImpulse_) && unused * w.driveImpulse_ > 0) {
          // Spinning: the share of the drive the tyre could not pass on, up to 10 m/s.
          surface = vf + 10.0f * unused / w.driveImpulse_ * (w.driveImpulse_ > 0 ? 1.0f : -1.0f);
        } else if (w.brakeTorque > 0) {
          surface = 0;  // locked
        }
      }
      w.omega_ = surface / r;
      const float scale = std::max({std::abs(surface), std::abs(vf), 0.5f});
      w.hit_.forwardSlip = std::clamp((surface - vf) / scale, -1.0f, 1.0f);
      w.hit_.sidewaysSlip = std::atan2(vs, std::max(std::abs(vf), 0.5f)) / kHalfPi;
    } else {
      const float inertia = 0.5f * std::max(w.wheelMass, 1.0f) * r * r;
      if (w.power) w.omega_ += w.motorTorque / inertia * dt * 0.05f;
      if (w.brakeTorque > 0) w.omega_ = 0;
      w.omega_ *= 0.99f;
    }
    w.rpm_ = w.omega_ * 60.0f / (2 * 3.14159265f);
    w.placeVisual(dt, body.isActive() ? &body : nullptr);
  }
}

void WheelCollider::placeVisual(float dt, const RigidBody* body) {
  spin_ = std::fmod(spin_ + glm::degrees(omega_) * dt, 360.0f);
  if (!visual) return;
  SceneObject& v = *visual;
  const Quat steerRot = glm::angleAxis(glm::radians(steerAngle), up_);
  if (!body) body = activeBodyAbove(object());
  const Quat base = body ? body->object().rotation() : object().rotation();
  v.setPosition(hub_);
  v.setRotation(steerRot * base * glm::angleAxis(glm::radians(spin_), kRight));
}

void WheelCollider::onFixedUpdate(float dt) {
  if (driven_) return;
  RigidBody* body = activeBodyAbove(object());
  if (!body) return;
  std::vector<WheelCollider*> one{this};
  simulate(one, *body, dt);
}

void WheelCollider::onDisable() {
  grounded_ = false;
  sliding_ = false;
  hit_ = WheelHit{};
  lastCompression_ = -1;
}

void WheelCollider::reflect(TypeBuilder<WheelCollider>& t) {
  t.field("center", &WheelCollider::center)
      .field("radius", &WheelCollider::radius)
      .field("wheelMass", &WheelCollider::wheelMass)
      .field("suspensionDistance", &WheelCollider::suspensionDistance)
      .field("suspensionSpring", &WheelCollider::suspensionSpring)
      .field("suspensionDamper", &WheelCollider::suspensionDamper)
      .field("maxSuspensionForce", &WheelCollider::maxSuspensionForce)
      .field("dampingRatio", &WheelCollider::dampingRatio)
      .field("forwardGrip", &WheelCollider::forwardGrip)
      .field("sidewaysGrip", &WheelCollider::sidewaysGrip)
      .field("loadSensitivity", &WheelCollider::loadSensitivity)
      .field("peakSlipAngle", &WheelCollider::peakSlipAngle)
      .field("slideGrip", &WheelCollider::slideGrip)
      .field("slideScrub", &WheelCollider::slideScrub)
      .field("rollingResistance", &WheelCollider::rollingResistance)
      .field("steer", &WheelCollider::steer)
      .field("power", &WheelCollider::power)
      .field("handbrake", &WheelCollider::handbrake)
      .field("visual", &WheelCollider::visual)
      .field("motorTorque", &WheelCollider::motorTorque)
      .field("brakeTorque", &WheelCollider::brakeTorque)
      .field("steerAngle", &WheelCollider::steerAngle)
      .op("isGrounded", &WheelCollider::isGrounded)
      .op("rpm", &WheelCollider::rpm)
      .op("compression", &WheelCollider::compression);
}

}  // namespace qm
