#include "platform/window/desktop_devices.h"

#include "platform/audio/audio_device.h"
#include "platform/core/engine.h"
#include "platform/window/window.h"

#include <SDL.h>

namespace qm {

std::filesystem::path DesktopDevices::bindingsFile(const Engine& engine) {
  const std::filesystem::path own = engine.dataDirectory() / "bindings.json";
  std::error_code ec;
  if (!engine.dataDirectory().empty() && std::filesystem::exists(own, ec)) return own;
  return engine.config().contentDir / "bindings.json";
}

DesktopDevices::DesktopDevices(Engine& engine, Window& window)
    : engine_(engine), input_(engine.input(), engine.log()) {
  input_.loadBindings(bindingsFile(engine));
  input_.openControllers();
  int w = 0, h = 0;
  window.drawableSize(w, h);
  input_.setScreenSize(w, h);
  window.addEventListener([this](const SDL_Event& e) { input_.handleEvent(e); });
  window.addFrameListener([this, &window](double) {
    input_.afterFrame();
    Device& device = engine_.device();
    if (device.rumbleStrength > 0 && device.rumbleSeconds > 0) input_.rumble(device.rumbleStrength, device.rumbleSeconds);
    device.rumbleStrength = device.rumbleSeconds = 0;
    // Fingers are placed in the drawable's pixels, which follow resizes and fullscreen.
    int dw = 0, dh = 0;
    window.drawableSize(dw, dh);
    input_.setScreenSize(dw, dh);
  });
  // The engine follows the scene's sources with it at the end of each frame. An
  // offscreen window (a screen capture) has no one listening.
  if (!window.offscreen()) engine.system<AudioDevice>().open();
}

DesktopDevices::~DesktopDevices() { engine_.system<AudioDevice>().close(); }

}  // namespace qm
