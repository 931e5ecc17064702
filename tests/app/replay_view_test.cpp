// The replay viewer in a window (SDL's offscreen driver): its keys pause, step a
// frame, change the speed within 0.25x and 4x, go through the scene's cameras and
// fly a free camera, and the run stays the recorded one.

#include "app/replay_view.h"

#include "platform/replay/replay.h"
#include "tests/support/fixture.h"
#include "tests/support/offscreen_window.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace qm::test {
namespace {

using ::testing::HasSubstr;

// A short run of a yard, loaded as its first action.
ReplayFile recordYard() {
  auto engine = makeEngine();
  ReplayStart start;
  start.contentDir = testDataDir();
  ReplayRecorder recorder(*engine, start);
  recorder.noteAction({ReplayAction::Kind::LoadScene, "", "", "HazardYard", ""});
  EXPECT_EQ(engine->loadSceneNow("HazardYard"), "");
  runFrames(*engine, 40);
  ReplayFile file = recorder.finish("done");
  engine->log().clear();
  return file;
}

void pushKey(SDL_Scancode key) {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&e);
  }
}

TEST(ReplayViewer, KeysPauseStepChangeTheSpeedAndTheCamera) {
  std::string why;
  Window* window = offscreenWindow(why);
  if (!window) GTEST_SKIP() << "no GL: " << why;
  const ReplayFile file = recordYard();
  resetStatics();
  auto engine = makeEngineOn(freshDataDir());

  // One key a pass of the viewer's loop: its frame-by-frame commands.
  const std::map<int, SDL_Scancode> keys = {
      {0, SDL_SCANCODE_SPACE},                                                   // pause at once
      {1, SDL_SCANCODE_RIGHT},  {2, SDL_SCANCODE_RIGHT},  {3, SDL_SCANCODE_RIGHT},  // three frames (the
                                                                                    // first loads the yard)
      {4, SDL_SCANCODE_UP},     {5, SDL_SCANCODE_UP},     {6, SDL_SCANCODE_UP},     // 2x, 4x, 4x
      {7, SDL_SCANCODE_DOWN},   {8, SDL_SCANCODE_DOWN},   {9, SDL_SCANCODE_DOWN},
      {10, SDL_SCANCODE_DOWN},  {11, SDL_SCANCODE_DOWN},                          // ... 0.25x, 0.25x
      {12, SDL_SCANCODE_C},     {13, SDL_SCANCODE_C},     {14, SDL_SCANCODE_C},     // the cameras in turn
      {15, SDL_SCANCODE_F},     {16, SDL_SCANCODE_W},                               // free camera, fly
      {17, SDL_SCANCODE_F},     {18, SDL_SCANCODE_SPACE},                           // off, play on
      {19, SDL_SCANCODE_ESCAPE}};
  int passes = 0;
  testing::internal::CaptureStdout();
  const int status = viewReplay(*engine, *window, file, [&](int pass) {
    passes = pass + 1;
    if (const auto k = keys.find(pass); k != keys.end()) pushKey(k->second);
  });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(passes, 20) << out;  // Escape ended it
  EXPECT_THAT(out, HasSubstr("paused at frame 0\n"));
  EXPECT_THAT(out, HasSubstr("speed 2x\nspeed 4x\nspeed 4x\nspeed 2x\nspeed 1x\nspeed 0.5x\nspeed 0.25x\nspeed 0.25x\n"));
  // The yard's one active camera, then the game's own view again, and round.
  EXPECT_THAT(out, HasSubstr("camera: MainCamera\ncamera: the game's\ncamera: MainCamera\n"));
  EXPECT_THAT(out, HasSubstr("free camera on\nfree camera off\n"));
  EXPECT_THAT(out, HasSubstr("playing at frame 3\n"));  // the three steps, nothing more while paused
}

}  // namespace
}  // namespace qm::test
