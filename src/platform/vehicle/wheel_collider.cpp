#include "platform/vehicle/wheel_collider.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"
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

void WheelCollider::sense(RigidBody& body, float dt, float weightShare) {
  const SceneObject& o = object();
  up_ = body.object().rotation() * kUp;
  const Vec3 down = -up_;
  const Vec3 mount = o.position() + o.rotation() * center;
  const float travel = std::max(suspensionDistance, 0.01f);
  const float reach = travel + radius;
  RaycastHit h;
  QueryFilter filter;
  filter.ignoreBody = &body;
  grounded_ = raycast(engine(), mount, down, reach, &h, filter);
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
  hub_ = mount + down * (h.distance - radius);
  const float g = glm::length(gravity(engine()));
  const float k = suspensionSpring > 0 ? suspensionSpring : weightShare / (0.5f * travel);
  const float sprung = g > 0 ? weightShare / g : body.mass();
  const float c = suspensionDamper > 0 ? suspensionDamper : 0.667f * std::sqrt(k * sprung);
  const float speed = lastCompression_ < 0 ? 0.0f : (compression_ - lastCompression_) / dt;
  lastCompression_ = compression_;
  const float maxForce = maxSuspensionForce > 0 ? maxSuspensionForce : 3 * weightShare;
  const float force = std::clamp(k * std::min(compression_, travel) + c * speed, 0.0f, maxForce);
  hit_ = WheelHit{};
  hit_.point = h.point;
  hit_.normal = h.normal;
  hit_.force = force;
  hit_.collider = h.collider;
}

void WheelCollider::simulate(std::vector<WheelCollider*>& wheels, RigidBody& body, float dt) {
  if (wheels.empty()) return;
  Engine& engine = body.engine();
  const Vec3 g = gravity(engine);
  const float weightShare = body.mass() * glm::length(g) / static_cast<float>(wheels.size());
  const bool kinematic = body.isKinematic();
  const Quat bodyRot = body.object().rotation();

  // Suspension.
  for (WheelCollider* w : wheels) {
    w->sense(body, dt, weightShare);
    if (!w->grounded_ || kinematic) continue;
    WheelHit& hit = w->hit_;
    body.addForceAtPosition(hit.normal * (hit.force * dt), hit.point, ForceMode::Impulse);
    if (w->compression_ > w->suspensionDistance) {
      // Bottomed out: the tyre stops the body's fall like a hard contact.
      const float vn = glm::dot(body.pointVelocity(hit.point) + g * dt, hit.normal);
      const float inv = body.inverseMassAt(hit.point, hit.normal);
      if (vn < 0 && inv > 0) {
        const float j = -vn / inv / static_cast<float>(wheels.size());
        body.addForceAtPosition(hit.normal * j, hit.point, ForceMode::Impulse);
        hit.force += j / dt;
      }
    }
  }

  // Directions and limits.
  struct Scratch {
    float invF = 0, invS = 0;
  };
  std::vector<Scratch> scratch(wheels.size());
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    WheelCollider& w = *wheels[i];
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
    if (!w.grounded_ || kinematic) continue;
    w.driveImpulse_ = w.power ? w.motorTorque / std::max(w.radius, 0.05f) * dt : 0.0f;
    w.maxImpulse_ = hit.force * dt;
    w.brakeLimit_ = (std::max(w.brakeTorque, 0.0f) / std::max(w.radius, 0.05f) + w.rollingResistance * hit.force) * dt;
    scratch[i].invF = body.inverseMassAt(hit.point, f);
    scratch[i].invS = body.inverseMassAt(hit.point, s);
  }

  // Friction: sequential impulses over all grounded wheels, each clamped to the
  // tyre's friction ellipse. Velocities are aimed at where gravity would leave
  // them after the step, so a braked truck holds still on a slope.
  std::vector<char> saturated(wheels.size(), 0);
  if (!kinematic) {
    for (int iter = 0; iter < kFrictionIterations; ++iter) {
      for (std::size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider& w = *wheels[i];
        if (!w.grounded_ || w.maxImpulse_ <= 0 || scratch[i].invF <= 0 || scratch[i].invS <= 0) continue;
        const WheelHit& hit = w.hit_;
        const Vec3 v = body.pointVelocity(hit.point) + g * dt;
        const float vf = glm::dot(v, hit.forwardDir);
        const float vs = glm::dot(v, hit.sidewaysDir);
        const float brake = std::clamp(w.brakeImpulse_ - vf / scratch[i].invF, -w.brakeLimit_, w.brakeLimit_);
        float lon = w.driveImpulse_ + brake;
        float lat = w.latImpulse_ - vs / scratch[i].invS;
        const float limF = w.maxImpulse_ * std::max(w.forwardGrip, 0.0f);
        const float limS = w.maxImpulse_ * std::max(w.sidewaysGrip, 0.0f);
        const float a = limF > 0 ? lon / limF : 0.0f;
        const float b = limS > 0 ? lat / limS : 0.0f;
        const float r = std::sqrt(a * a + b * b);
        saturated[i] = r > 1.0f;
        if (r > 1.0f) {
          lon /= r;
          lat /= r;
        }
        if (limF <= 0) lon = 0;
        if (limS <= 0) lat = 0;
        const Vec3 impulse = hit.forwardDir * (lon - w.longImpulse_) + hit.sidewaysDir * (lat - w.latImpulse_);
        body.addForceAtPosition(impulse, hit.point, ForceMode::Impulse);
        w.longImpulse_ = lon;
        w.latImpulse_ = lat;
        w.brakeImpulse_ = lon - w.driveImpulse_;
      }
    }
  }

  // Spin and slips.
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    WheelCollider& w = *wheels[i];
    const float r = std::max(w.radius, 0.05f);
    if (w.grounded_) {
      const Vec3 v = body.pointVelocity(w.hit_.point);
      const float vf = glm::dot(v, w.hit_.forwardDir);
      const float vs = glm::dot(v, w.hit_.sidewaysDir);
      float surface = vf;
      if (saturated[i]) {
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
    w.placeVisual(dt);
  }
}

void WheelCollider::placeVisual(float dt) {
  spin_ = std::fmod(spin_ + glm::degrees(omega_) * dt, 360.0f);
  if (!visual) return;
  SceneObject& v = *visual;
  const Quat steerRot = glm::angleAxis(glm::radians(steerAngle), up_);
  const RigidBody* body = activeBodyAbove(object());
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
      .field("forwardGrip", &WheelCollider::forwardGrip)
      .field("sidewaysGrip", &WheelCollider::sidewaysGrip)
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
