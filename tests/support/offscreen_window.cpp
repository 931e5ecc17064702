/*
 * Opens the window in the initialiser of a function static, so later calls get the same pointer
 * and the first call's error again.
 */
#include "tests/support/offscreen_window.h"

#include <cstdlib>

namespace qm::test {

Window* offscreenWindow(std::string& error) {
  static std::string openError;
  static Window* window = [] {
    setenv("LP_NUM_THREADS", "2", 1);
    WindowOptions wo;
    wo.width = kOffscreenWidth;
    wo.height = kOffscreenHeight;
    wo.offscreen = true;
    wo.hidden = true;
    wo.vsync = false;
    wo.resizable = false;
    return Window::open(wo, openError).release();
  }();
  error = openError;
  return window;
}

}  // namespace qm::test
