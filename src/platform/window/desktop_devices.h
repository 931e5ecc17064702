#pragma once
// The desktop's devices plugged into a window: the keyboard, mouse, touch screen
// and game controllers (SdlInput, with the bindings file) and the audio output
// (AudioDevice). Keep it alive while the window runs.

#include "platform/window/sdl_input.h"

#include <filesystem>

namespace qm {

class Engine;
class Window;

class DesktopDevices {
 public:
  DesktopDevices(Engine& engine, Window& window);
  ~DesktopDevices();
  DesktopDevices(const DesktopDevices&) = delete;
  DesktopDevices& operator=(const DesktopDevices&) = delete;

  SdlInput& input() { return input_; }
  // The bindings file in use: the player's in the data directory, else the
  // content directory's.
  static std::filesystem::path bindingsFile(const Engine& engine);

 private:
  Engine& engine_;
  SdlInput input_;
};

}  // namespace qm
