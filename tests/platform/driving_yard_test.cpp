// The driving yard of data/scenes: it loads headless and the truck drives in it,
// with its engine sound following the engine and the camera views switching.

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/driving_button.h"
#include "platform/vehicle/vehicle_sounds.h"
#include "platform/window/sdl_input.h"
#include "tests/support/fixture.h"

#include <SDL.h>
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
  ASSERT_TRUE(test::objectAt(*engine, "UI/View").getComponent<Button>()->click());
  engine->frame(1.0 / 60);
  EXPECT_NE(cam.currentView(), second);
  const auto& clicks = test::objectAt(*engine, "UIAudio").getComponent<AudioSource>()->oneShotClips();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], "click");
}

// The mouse on the on-screen gas pedal, through the desktop input and the UI's hit
// test, drives the truck.
TEST_F(DrivingYard, TheMouseHoldsTheOnScreenGasPedal) {
  SdlInput sdl(engine->input(), engine->log());
  auto frame = [&] {
    engine->frame(1.0 / 60);
    sdl.afterFrame();
  };
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 1180;  // the gas pedal, bottom right of a 1280 x 720 screen
  e.button.y = 600;
  sdl.handleEvent(e);
  for (int i = 0; i < 180; ++i) frame();
  EXPECT_TRUE(test::objectAt(*engine, "UI/Gas").getComponent<DrivingButton>()->pressed);
  EXPECT_GT(truck->speed(), 10.0f);

  e.type = SDL_MOUSEBUTTONUP;
  sdl.handleEvent(e);
  frame();
  frame();
  EXPECT_FALSE(test::objectAt(*engine, "UI/Gas").getComponent<DrivingButton>()->pressed);
}

// The mouse is both a touch and the pointer with its motion axes: a drag with it
// turns the chase camera as far as the same drag of a finger, not twice as far.
TEST_F(DrivingYard, AMouseDragTurnsTheCameraLikeATouchDrag) {
  enum Drag { None, Mouse, Finger };
  auto cameraAfterDrag = [](Drag how) {
    const bool mouse = how == Mouse;
    EngineConfig cfg;
    cfg.contentDir = test::contentDir();
    cfg.dataDir = test::freshDataDir();
    Engine e(cfg);
    e.log().echoTo(nullptr);
    EXPECT_EQ(e.loadSceneNow("DrivingYard"), "");
    test::runSeconds(e, 1.0);
    SdlInput sdl(e.input(), e.log());
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = 640;
    ev.button.y = 300;
    if (mouse) {
      sdl.handleEvent(ev);
    } else if (how == Finger) {
      e.input().setTouches({Touch{5, {640, 300}, {0, 0}, TouchPhase::Began}});
    }
    e.frame(1.0 / 60);
    sdl.afterFrame();
    if (mouse) {
      ev = SDL_Event{};
      ev.type = SDL_MOUSEMOTION;
      ev.motion.x = 760;
      ev.motion.y = 300;
      ev.motion.xrel = 120;
      sdl.handleEvent(ev);
    } else if (how == Finger) {
      e.input().setTouches({Touch{5, {760, 300}, {120, 0}, TouchPhase::Moved}});
    }
    e.frame(1.0 / 60);
    return test::objectAt(e, "MainCamera").position();
  };
  const Vec3 still = cameraAfterDrag(None);
  const Vec3 byMouse = cameraAfterDrag(Mouse);
  const Vec3 byTouch = cameraAfterDrag(Finger);
  EXPECT_GT(glm::length(byTouch - still), 0.01f);
  EXPECT_LT(glm::length(byMouse - byTouch), 1e-3f);
}

}  // namespace
}  // namespace qm
