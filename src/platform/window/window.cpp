/*
 * Opens an SDL window with an OpenGL 3.3 core context and drives the engine's main loop in it.
 * Opening settles the video driver first, then starts SDL video, creates the window and the
 * context, and reports failure through the error string and a null result. The loop then repeats
 * one order: drain SDL's events to the listeners, step the engine, call the frame listeners, draw
 * and swap. Closing the window, a frame limit or the engine's quit request ends it.
 */
#include "platform/window/window.h"

#include "platform/core/engine.h"
#include "platform/render/gl/gl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace qm {

// Owns the SDL handles and one reference to the video subsystem. The context goes before its
// window, and the subsystem last.
struct Window::Sdl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Sdl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
  // A desktop without a display server: SDL's own choice would be the offscreen
  // driver, silently. Name it ourselves so it is a decision.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  // An empty variable counts as unset, and a driver forced through SDL_VIDEODRIVER counts as a
  // display.
  const bool noDisplay = (!display || !*display) && (!wayland || !*wayland) && (!forced || !*forced);
  bool offscreen = options.offscreen;
  if (noDisplay && !offscreen) {
    if (!options.allowOffscreenFallback) {
      error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return nullptr;
    }
    offscreen = true;
  }
  if (offscreen) {
    // Override priority makes this win over an SDL_VIDEODRIVER set in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  } else {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // the environment's choice, or SDL's
  }
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("the video system did not start: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  // Made only once SDL video has started, so the destructor's quit matches that start. From here
  // each early return cleans up through `w`.
  w->sdl_ = std::make_unique<Sdl>();
  const char* driver = SDL_GetCurrentVideoDriver();
  w->driver_ = driver ? driver : "unknown";
  // Display variables may be set and SDL still end up offscreen, so the driver it really chose is
  // checked too.
  if (w->offscreen() && !offscreen && !options.allowOffscreenFallback) {
    error = "no display (SDL chose its offscreen driver)";
    return nullptr;
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // No high-DPI drawable: pointer events and the drawable then share one pixel size.
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  w->sdl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options.width, options.height, flags);
  if (!w->sdl_->window) {
    error = std::string("the window did not open: ") + SDL_GetError();
    return nullptr;
  }
  w->sdl_->context = SDL_GL_CreateContext(w->sdl_->window);
  if (!w->sdl_->context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->sdl_->window, w->sdl_->context);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  return w;
}

Window::~Window() = default;

void Window::addEventListener(std::function<void(const SDL_Event&)> listener) {
  eventListeners_.push_back(std::move(listener));
}

void Window::addFrameListener(std::function<void(double)> listener) { frameListeners_.push_back(std::move(listener)); }

bool Window::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Listeners get each event first, in the order they were added, including the quit and F11
    // events handled below.
    for (auto& l : eventListeners_) l(e);
    if (e.type == SDL_QUIT) closed_ = true;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
    // Ignoring repeats keeps a held F11 from flipping the mode over and over.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) setFullscreen(!fullscreen_);
  }
  return !closed_;
}

void Window::drawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(sdl_->window, &width, &height); }

void Window::setFullscreen(bool on) {
  // The flag changes only when SDL succeeds, so after a failure the next F11 tries the same switch
  // again.
  if (SDL_SetWindowFullscreen(sdl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void Window::swap() { SDL_GL_SwapWindow(sdl_->window); }

void Window::drawFrame(Engine& engine, GlRenderer& renderer, bool finish) {
  using Timer = std::chrono::steady_clock;
  const Timer::time_point began = Timer::now();
  int w = 0, h = 0;
  drawableSize(w, h);
  renderer.render(w, h);
  const Timer::time_point drawn = Timer::now();
  swap();
  // Finishing before the last clock reading counts that wait as present time, not draw time.
  if (finish) GlRenderer::finish();
  FrameCost& cost = engine.frameCost();
  cost.draw = std::chrono::duration<double>(drawn - began).count();
  cost.present = std::chrono::duration<double>(Timer::now() - drawn).count();
}

int Window::run(Engine& engine, GlRenderer& renderer, const RunOptions& options) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int frames = 0;
  // The game's clipboard is the system's while the window runs.
  engine.setClipboardHandler([](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; });
  // Its destructor takes the handler off however the loop is left, an exception included.
  struct ClipboardReset {
    Engine& engine;
    ~ClipboardReset() { engine.setClipboardHandler(nullptr); }
  } clipboardReset{engine};
  while (pollEvents()) {
    if (options.frames > 0 && frames >= options.frames) break;
    // A positive `frameDt` gives fixed steps. Otherwise the measured time is used, capped at a
    // quarter second: a 3 s stall steps 0.25, and 0.0166667 s becomes 0.016667.
    double dt = options.frameDt;
    const auto now = Clock::now();
    // Measured frames are whole microseconds, which a replay keeps in a few bytes.
    if (dt <= 0) dt = std::round(std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, 0.25) * 1e6) / 1e6;
    last = now;
    engine.frame(dt);
    for (auto& l : frameListeners_) l(dt);
    ++frames;
    // `frames` already counts the current frame, so with a limit of 10 this is true during the
    // tenth, before it is drawn.
    if (options.screenshot && options.frames > 0 && frames == options.frames)
      engine.captureScreenshot(*options.screenshot, options.screenshotSuperSize);
    drawFrame(engine, renderer);
    // Tested after drawing, so the frame that asked to quit is still shown and counted.
    if (engine.device().quitRequested) break;
  }
  return frames;
}

}  // namespace qm
