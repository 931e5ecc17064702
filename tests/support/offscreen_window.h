#pragma once
// The drawing tests' one offscreen GL window, 320 x 180 on llvmpipe with two
// rasteriser threads, so every machine and run draws the same pixels.

#include "platform/window/window.h"

#include <string>

namespace qm::test {

constexpr int kOffscreenWidth = 320;
constexpr int kOffscreenHeight = 180;

// Opens the window on first use and makes its context current; nullptr with the
// reason in `error` when no GL context can be had. The window stays open until the
// process ends: Mesa's EGL leaks a little when a context is destroyed, which the
// leak checker of the sanitizer runs would report.
Window* offscreenWindow(std::string& error);

}  // namespace qm::test
