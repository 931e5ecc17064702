/*
 * Shows a recorded run in a window, either as one captured picture or as an interactive viewer.
 * The viewer's loop reads its commands, turns elapsed real time into recorded frames to step,
 * draws, and clears the commands for the next pass. Two inputs are kept apart: the engine's, which
 * belongs to the replay, and a local one that only moves the free camera. Drawing from another
 * view moves the main camera's object for a moment, so it has to be back in place before the next
 * step.
 */
#include "app/replay_view.h"

#include "app/replay_setup.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/replay/replay.h"
#include "platform/window/desktop_devices.h"
#include "platform/window/sdl_input.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace qm {

namespace {

constexpr double kSpeeds[] = {0.25, 0.5, 1, 2, 4};
// Limits the catching up done in one pass, so that high speeds or very short recorded frames
// cannot hold up drawing and events.
constexpr int kMostFramesPerDraw = 16;

struct FreeCamera {
  bool on = false;
  Vec3 position{0, 10, -10};
  // Yaw 0 looks along +z, and a positive pitch looks up.
  float yaw = 0, pitch = -0.3f;  // radians
  Quat rotation() const { return glm::angleAxis(yaw, kUp) * glm::angleAxis(-pitch, kRight); }
  void move(const Input& in, double dt) {
    // Units for this pass: 15 a second, or 60 with Shift, so 0.02 s moves 0.3 or 1.2.
    const float step = static_cast<float>(dt) * (in.isDown(Key::LeftShift) ? 60.0f : 15.0f);
    const Quat q = rotation();
    Vec3 d(0, 0, 0);
    if (in.isDown(Key::W)) d += q * kForward;
    if (in.isDown(Key::S)) d -= q * kForward;
    if (in.isDown(Key::D)) d += q * kRight;
    if (in.isDown(Key::A)) d -= q * kRight;
    if (in.isDown(Key::E)) d += kUp;
    if (in.isDown(Key::Q)) d -= kUp;
    position += d * step;
    if (in.pointerDown()) {
      yaw -= in.axis("Mouse X") * 0.005f;
      // The limit of 1.5 stays just short of a quarter turn (about 1.571), so the view cannot tip
      // over backwards.
      pitch = std::clamp(pitch - in.axis("Mouse Y") * 0.005f, -1.5f, 1.5f);
    }
  }
};

}  // namespace

bool captureReplayFrame(Engine& engine, Window& window, const ReplayFile& file, int frames,
                        const std::filesystem::path& screenshot) {
  applyReplaySettings(engine, file);
  GlRenderer renderer(engine);
  ReplayPlayer player(engine, file);
  player.start();
  // Ends early when the replay is shorter; with 0 frames the scene is drawn as it started.
  for (int i = 0; i < frames && !player.atEnd(); ++i) player.stepFrame();
  engine.log().clear();
  // The capture is requested before render, and its result can be read only after render has run.
  engine.captureScreenshot(screenshot, 1);
  int w = 0, h = 0;
  window.drawableSize(w, h);
  renderer.render(w, h);
  return renderer.lastCaptureWritten();
}

int viewReplay(Engine& engine, Window& window, const ReplayFile& file, const ReplayViewPass& beforePass) {
  applyReplaySettings(engine, file);
  GlRenderer renderer(engine);
  // The viewer's own keys: the run gets the recorded input, never these.
  Input keys;
  auto sdlInput = std::make_shared<SdlInput>(keys, engine.log());
  SdlInput& sdl = *sdlInput;
  // The viewer's commands are physical keys: the game's bindings would make the
  // arrows the throttle, brake and steering keys. The free camera flies on the
  // bound keys (W A S D, Q E, Shift) and the mouse.
  auto commands = std::make_shared<std::vector<Key>>();
  // The window outlives the viewer: its listener goes quiet when the viewer ends.
  window.addEventListener([weak = std::weak_ptr<SdlInput>(sdlInput),
                           weakCommands = std::weak_ptr<std::vector<Key>>(commands)](const SDL_Event& e) {
    if (const auto input = weak.lock()) input->handleEvent(e);
    if (const auto pressed = weakCommands.lock()) {
      if (const std::optional<Key> key = physicalKeyDown(e)) pressed->push_back(*key);
    }
  });
  // True when the key went down since the last pass; the list may hold several keys, so one pass
  // can obey more than one command.
  auto pressed = [&commands](Key key) {
    return std::find(commands->begin(), commands->end(), key) != commands->end();
  };
  ReplayPlayer player(engine, file);
  player.start();
  std::printf("replay of %s (%s level %d), %zu frames: Space pause, Right a frame, Up/Down speed, C cameras, F free camera\n",
              file.scene.c_str(), file.mode.c_str(), file.level, file.frames.size());

  int speed = 2;  // 1x
  bool paused = false;
  int cameraIndex = -1;  // -1: the game's main camera
  FreeCamera free;
  // Playback time, in seconds, not yet spent on recorded frames.
  double owed = 0;
  bool reported = false;
  auto last = std::chrono::steady_clock::now();
  for (int pass = 0;; ++pass) {
    if (beforePass) beforePass(pass);
    if (!window.pollEvents()) break;
    const auto now = std::chrono::steady_clock::now();
    // A stall counts as at most a quarter of a second: after 2 s without a pass, playback goes on
    // by 0.25 s instead of leaping ahead.
    const double real = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
    last = now;
    if (pressed(Key::Escape)) break;
    if (pressed(Key::Space)) {
      paused = !paused;
      std::printf("%s at frame %zu\n", paused ? "paused" : "playing", player.frameIndex());
    }
    if (pressed(Key::Up) || pressed(Key::Down)) {
      // The index stops at both ends of kSpeeds; if both keys came in one pass, Up wins.
      speed = std::clamp(speed + (pressed(Key::Up) ? 1 : -1), 0, 4);
      std::printf("speed %gx\n", kSpeeds[speed]);
    }
    std::vector<Camera*> cameras = engine.findObjectsOfType<Camera>();
    if (pressed(Key::C)) {
      // With two cameras the key steps through 0, 1, -1 and 0 again, where -1 gives the view back
      // to the game.
      cameraIndex = cameraIndex + 1 >= static_cast<int>(cameras.size()) ? -1 : cameraIndex + 1;
      free.on = false;
      std::printf("camera: %s\n", cameraIndex < 0 ? "the game's" : cameras[static_cast<std::size_t>(cameraIndex)]->object().path().c_str());
    }
    if (pressed(Key::F)) {
      free.on = !free.on;
      if (free.on) {
        if (Camera* main = mainCamera(engine)) {
          free.position = main->object().position();
          // Takes over the main camera's direction, so switching on does not make the view jump.
          // The clamp keeps asin defined when rounding puts f.y slightly beyond 1.
          const Vec3 f = main->object().forward();
          free.yaw = std::atan2(f.x, f.z);
          free.pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f));
        }
      }
      std::printf("free camera %s\n", free.on ? "on" : "off");
    }
    if (free.on) free.move(keys, real);

    int ran = 0;
    if (paused) {
      // Time left over from before the pause is dropped, so playing on starts from nothing owed.
      owed = 0;
      if (pressed(Key::Right) && !player.atEnd()) {
        player.stepFrame();
        ran = 1;
      }
    } else {
      owed += real * kSpeeds[speed];
      // Each frame costs its recorded duration. A pass of 0.02 s at 4x owes 0.08 s, which pays for
      // two frames of 0.03 s and carries 0.02 s over. The atEnd test must come first, as there is
      // no frame to index after the last one.
      while (!player.atEnd() && ran < kMostFramesPerDraw && owed >= file.frames[player.frameIndex()].realSeconds) {
        // Paid before stepFrame, which moves frameIndex() on to the next frame.
        owed -= file.frames[player.frameIndex()].realSeconds;
        player.stepFrame();
        ++ran;
      }
      // At the limit the rest of the debt is forgotten; otherwise it could keep growing and later
      // passes would run at the limit too.
      if (ran == kMostFramesPerDraw) owed = 0;
    }
    engine.log().clear();
    // The flag lets finish() and the report happen once, while the window stays open on the last
    // frame.
    if (player.atEnd() && !reported) {
      player.finish();
      reported = true;
      std::printf("end of the replay: %s; %s\n", file.outcome.empty() ? "-" : file.outcome.c_str(),
                  player.matches() ? "the run was the recorded one"
                                   : ("it parted from the recording at step " + std::to_string(player.partedAtStep())).c_str());
    }
    std::fflush(stdout);

    // Draw from the chosen view: the main camera's object is moved there for the
    // drawing only, and put back.
    Camera* main = mainCamera(engine);
    const Camera* view = cameraIndex >= 0 && cameraIndex < static_cast<int>(cameras.size())
                             ? cameras[static_cast<std::size_t>(cameraIndex)]
                             : nullptr;
    SceneObject* moved = main && (free.on || view) ? &main->object() : nullptr;
    // The local values are kept because the move below sets world ones; writing them back needs no
    // conversion through the parent.
    const Vec3 keptPosition = moved ? moved->localPosition() : Vec3(0);
    const Quat keptRotation = moved ? moved->localRotation() : Quat(1, 0, 0, 0);
    if (moved) {
      if (free.on) moved->setPositionAndRotation(free.position, free.rotation());
      else moved->setPositionAndRotation(view->object().position(), view->object().rotation());
    }
    int w = 0, h = 0;
    window.drawableSize(w, h);
    renderer.render(w, h);
    if (moved) {
      moved->setLocalPosition(keptPosition);
      moved->setLocalRotation(keptRotation);
    }
    window.swap();
    keys.endFrame();
    sdl.afterFrame();
    // Without this a single press would act again on every later pass.
    commands->clear();
  }
  if (!reported) return player.matches() ? 0 : 1;
  return player.matches() ? 0 : 1;
}

}  // namespace qm
