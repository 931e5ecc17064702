// The driving yard of data/scenes: it loads headless and the truck drives in it,
// with its engine sound following the engine and the camera views switching.

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_sounds.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class DrivingYard : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.contentDir = test::contentDir();
    cfg.dataDir = test::freshDataDir();
    engine = std::make_unique<Engine>(cfg);
    engine->log().echoTo(nullptr);
    engine->system<AudioDevice>();
    ASSERT_EQ(engine->loadSceneNow("DrivingYard"), "");
    truck = test::objectAt(*engine, "Truck").getComponent<VehicleController>();
    ASSERT_NE(truck, nullptr);
    test::runSeconds(*engine, 1.0);  // settle on the wheels
  }

  std::unique_ptr<Engine> engine;
  VehicleController* truck = nullptr;
};

TEST_F(DrivingYard, TheTruckDrivesAndSoundsLikeIt) {
  AudioSource& engineSound = *test::objectAt(*engine, "Truck/EngineSound").getComponent<AudioSource>();
  EXPECT_TRUE(engineSound.isPlaying());
  const float idlePitch = engineSound.pitch;
  const Vec3 start = truck->object().position();

  engine->input().press(Key::W);
  test::runSeconds(*engine, 4.0);
  EXPECT_GT(truck->speed(), 15.0f);
  EXPECT_GT(glm::length(truck->object().position() - start), 10.0f);
  EXPECT_GT(engineSound.pitch, idlePitch);
  EXPECT_GT(engineSound.volume(), 0.9f);

  // Steering right along the road.
  engine->input().press(Key::D);
  const float headingBefore = eulerFromQuat(truck->object().rotation()).y;
  test::runSeconds(*engine, 1.5);
  EXPECT_GT(eulerFromQuat(truck->object().rotation()).y - headingBefore, 5.0f);
  engine->input().release(Key::D);
  engine->input().release(Key::W);

  // What the player hears: the engine through the device.
  std::vector<float> out(2 * 2048);
  engine->system<AudioDevice>().mix(out.data(), 2048);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.01f);

  EXPECT_EQ(engine->log().count(LogLevel::Warning) + engine->log().count(LogLevel::Error), 0u)
      << engine->log().entries().back().text;
}

TEST_F(DrivingYard, TheCameraChangesViewByKeyAndByTheViewButtonWithAClick) {
  VehicleCamera& cam = *test::objectAt(*engine, "MainCamera").getComponent<VehicleCamera>();
  const std::int32_t first = cam.currentView();
  engine->input().press(Key::C);
  engine->frame(1.0 / 60);
  engine->input().release(Key::C);
  engine->frame(1.0 / 60);
  EXPECT_NE(cam.currentView(), first);

  const std::int32_t second = cam.currentView();
  ASSERT_TRUE(test::objectAt(*engine, "Controls/View").getComponent<Button>()->click());
  engine->frame(1.0 / 60);
  EXPECT_NE(cam.currentView(), second);
  const auto& clicks = test::objectAt(*engine, "UIAudio").getComponent<AudioSource>()->oneShotClips();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], "click");
}

}  // namespace
}  // namespace qm
