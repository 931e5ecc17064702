#pragma once
// The desktop window: an SDL window with an OpenGL 3.3 core context, fullscreen on
// F11, closing quits, and the frame loop that runs the engine and draws each frame.
// Other platform parts plug in through listeners instead of editing the loop:
// input and audio see every SDL event and run after each engine frame.
//
// Without a display (no X or Wayland server) SDL would quietly fall back to its
// offscreen driver; the window refuses that unless asked, so the game can say so
// and run headless. Tests and screen captures ask for the offscreen driver.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;

namespace qm {

class Engine;
class GlRenderer;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "Quillmoor";
  bool hidden = false;
  bool resizable = true;
  bool vsync = true;
  // Use SDL's offscreen driver (Mesa llvmpipe through EGL): no display needed.
  bool offscreen = false;
  // Accept the offscreen driver when no display is there instead of failing.
  bool allowOffscreenFallback = false;
};

struct RunOptions {
  int frames = 0;          // 0: until the window closes or the game quits
  double frameDt = 0;      // real seconds per frame; 0 measures real time
  std::optional<std::filesystem::path> screenshot;  // written from the last frame
  int screenshotSuperSize = 1;
};

class Window {
 public:
  // Opens the window and its GL context, or returns nullptr with the reason in
  // `error` ("no display", or what SDL or GL said).
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The SDL video driver in use ("x11", "wayland", "offscreen", ...).
  const std::string& videoDriver() const { return driver_; }
  bool offscreen() const { return driver_ == "offscreen"; }

  // Every SDL event, before the window's own handling.
  void addEventListener(std::function<void(const SDL_Event&)> listener);
  // After each engine frame, with the frame's real seconds.
  void addFrameListener(std::function<void(double realSeconds)> listener);

  // Handles pending events; false once the window has been closed.
  bool pollEvents();
  void drawableSize(int& width, int& height) const;
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  void swap();
  // Draws the engine's frame at the drawable's size and swaps, noting the time of
  // each in the engine's frame cost. `finish` waits for the GL to be done before the
  // swap is counted as over (a benchmark's frames then do not overlap).
  void drawFrame(Engine& engine, GlRenderer& renderer, bool finish = false);

  // Runs frames (events, engine frame, listeners, drawing, swap) until the window
  // closes, the game quits or the frame count is reached. Returns the frames run.
  int run(Engine& engine, GlRenderer& renderer, const RunOptions& options);

 private:
  Window() = default;
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
  std::string driver_;
  bool fullscreen_ = false;
  bool closed_ = false;
  std::vector<std::function<void(const SDL_Event&)>> eventListeners_;
  std::vector<std::function<void(double)>> frameListeners_;
};

}  // namespace qm
