// The vehicle camera on a game truck: what the chase view shows (the truck low in
// the picture, the horizon above it, more road with speed), views that never sit
// inside a static collider, the orbit view turning with the truck and the hood
// view at the driver's eyes.

#include "bench/truck_figures.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/platform_types.h"
#include "game_types.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm::test {
namespace {

struct CameraRun {
  truck_figures::Run run;
  VehicleCamera* cam = nullptr;
  explicit CameraRun(const std::string& templ, Vec3 at = Vec3(0, 0.3f, 100)) : run(templ, 0, 1.0f, at) {
    cam = run.engine->find("MainCamera")->getComponent<VehicleCamera>();
    cam->follow(run.v);
    run.engine->frame(truck_figures::kStep);
  }
  Engine& engine() { return *run.engine; }
  const SceneObject& truck() const { return run.v->object(); }
  Vec3 camPos() const { return cam->object().position(); }
  // Where a world point shows, -1 (bottom) .. 1 (top) of the picture; the camera
  // looks along its +Z.
  float screenY(Vec3 p) const {
    const Vec3 local = glm::inverse(cam->object().rotation()) * (p - camPos());
    const float halfFov = glm::radians(cam->cameraComponent()->fieldOfView * 0.5f);
    return local.y / local.z / std::tan(halfFov);
  }
  Vec3 inTruck(Vec3 p) const { return glm::inverse(truck().rotation()) * (p - truck().position()); }
};

class ChaseView : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    registerPlatformTypes();
    registerGameTypes();
  }
};

TEST_P(ChaseView, ShowsTheTruckInTheLowerThirdBelowTheHorizonAndPullsBackWithSpeed) {
  CameraRun r(GetParam());
  truck_figures::runUntil(r.engine(), 2, [] { return false; });
  const Vec3 up = r.truck().up();
  const float centre = r.screenY(r.truck().position() + up * 1.7f);
  const float roof = r.screenY(r.truck().position() + up * 3.4f);
  const float horizon = r.screenY(r.truck().position() + r.truck().forward() * 500.0f);
  EXPECT_LT(centre, -1.0f / 3.0f);
  EXPECT_GT(centre, -1.0f);
  EXPECT_GT(horizon, roof + 0.05f);  // the road to the horizon shows above the roof
  EXPECT_LT(horizon, 1.0f);
  const float still = glm::length(r.inTruck(r.camPos()));

  r.run.input().setAxis("Throttle", 1);
  truck_figures::runUntil(r.engine(), 40, [&] { return r.run.speed() >= 55; });
  r.run.input().setAxis("Throttle", std::clamp((55 - r.run.speed()) / 4.0f, 0.0f, 1.0f));
  truck_figures::runUntil(r.engine(), 4, [] { return false; });
  EXPECT_GT(glm::length(r.inTruck(r.camPos())), still + 2.0f);
  EXPECT_LT(r.screenY(r.truck().position() + r.truck().up() * 1.7f), -1.0f / 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Trucks, ChaseView, ::testing::Values("Truck1", "Truck2", "Truck3", "Truck4", "Truck5"),
                         [](const auto& info) { return std::string(info.param); });

class Views : public ChaseView {};

TEST_F(Views, NeverSitInsideAStaticColliderBetweenThemAndTheTruck) {
  CameraRun r("Truck1");
  // A wall right behind the truck, and a slab above it.
  SceneObject& wall = r.engine().createObject("Wall");
  wall.setPosition(r.truck().position() + Vec3(0, 5, -7));
  wall.addComponent<BoxCollider>().setSize(Vec3(30, 10, 2));
  SceneObject& roof = r.engine().createObject("Roof");
  roof.setPosition(r.truck().position() + Vec3(0, 12, 0));
  roof.addComponent<BoxCollider>().setSize(Vec3(30, 1, 30));
  const auto inside = [](Vec3 p, const SceneObject& box, Vec3 size) {
    const Vec3 d = glm::abs(p - box.position());
    return d.x < size.x / 2 && d.y < size.y / 2 && d.z < size.z / 2;
  };
  for (const CameraView view : {CameraView::Chase, CameraView::Orbit, CameraView::Top}) {
    r.cam->setView(static_cast<std::int32_t>(view));
    truck_figures::runUntil(r.engine(), 1, [] { return false; });
    const Vec3 p = r.camPos();
    EXPECT_FALSE(inside(p, wall, Vec3(30, 10, 2))) << static_cast<int>(view);
    EXPECT_FALSE(inside(p, roof, Vec3(30, 1, 30))) << static_cast<int>(view);
    EXPECT_GT(p.z, wall.position().z + 1.0f) << static_cast<int>(view);  // on the truck's side of the wall
    EXPECT_LT(p.y, roof.position().y - 0.5f) << static_cast<int>(view);
  }
}

// Bodies (another truck, a crate) are seen through: only static colliders move the view in.
TEST_F(Views, ABodyBetweenTheViewAndTheTruckIsSeenThrough) {
  CameraRun r("Truck1");
  runUntil(r.engine(), 1, [] { return false; });
  const Vec3 clear = r.camPos();
  SceneObject& crate = r.engine().createObject("Crate");
  crate.setPosition(r.truck().position() + Vec3(0, 3, -5));
  crate.addComponent<BoxCollider>().setSize(Vec3(6, 4, 1));
  crate.addComponent<RigidBody>().setKinematic(true);
  runUntil(r.engine(), 1, [] { return false; });
  EXPECT_LT(glm::length(r.camPos() - clear), 0.05f);
  EXPECT_LT(r.camPos().z, crate.position().z - 0.5f);  // behind the crate, as without it
}

TEST_F(Views, TheOrbitViewTurnsWithTheTruck) {
  CameraRun r("Truck1");
  r.cam->setView(static_cast<std::int32_t>(CameraView::Orbit));
  truck_figures::runUntil(r.engine(), 0.5, [] { return false; });
  const Vec3 before = r.inTruck(r.camPos());
  const Vec3 heading = r.truck().forward();
  r.run.input().setAxis("Steering", 1);
  r.run.input().setAxis("Throttle", 0.3f);
  truck_figures::runUntil(r.engine(), 8, [] { return false; });
  ASSERT_LT(glm::dot(heading, r.truck().forward()), 0.7f);  // it has turned
  EXPECT_LT(glm::length(r.inTruck(r.camPos()) - before), 0.5f);
}

TEST_F(Views, TheHoodViewSitsAtTheDriversEyes) {
  for (const char* templ : {"Truck1", "Truck2", "Truck3", "Truck4", "Truck5"}) {
    CameraRun r(templ);
    r.cam->setView(static_cast<std::int32_t>(CameraView::FirstPerson));
    truck_figures::runUntil(r.engine(), 0.2, [] { return false; });
    const Vec3 eyes = r.inTruck(r.camPos());
    const SceneObject* wheel = r.truck().findChild("Look/Interior/Wheel");
    ASSERT_TRUE(wheel) << templ;
    const Vec3 w = r.inTruck(wheel->position());
    EXPECT_NEAR(eyes.x, w.x, 0.1f) << templ;             // behind the steering wheel
    EXPECT_GT(eyes.y, w.y + 0.3f) << templ;              // above it
    EXPECT_LT(eyes.y, w.y + 0.8f) << templ;
    EXPECT_LT(eyes.z, w.z) << templ;                     // in the seat
    EXPECT_GT(eyes.z, w.z - 1.0f) << templ;
  }
}

}  // namespace
}  // namespace qm::test
