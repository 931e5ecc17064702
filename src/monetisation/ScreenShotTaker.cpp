/*
 * Checks three keys each frame and changes the time scale or requests a screenshot. The file name
 * is built from a given time, with a second form that supplies the local clock.
 */
#include "monetisation/ScreenShotTaker.h"

#include "platform/core/engine.h"

#include <cstdio>

namespace qm {

void ScreenShotTaker::reflect(TypeBuilder<ScreenShotTaker>&) {}

std::string ScreenShotTaker::ScreenShotName(const std::filesystem::path& directory, const std::tm& t) {
  char name[64];
  // tm counts years from 1900 and months from 0, so 120 and 4 give "2020-05". Such a name has 23
  // characters.
  std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d.png", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return (directory / name).string();
}

std::string ScreenShotTaker::ScreenShotName(const std::filesystem::path& directory) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ScreenShotName(directory, local);
}

void ScreenShotTaker::onUpdate(float) {
  const Input& in = engine().input();
  if (in.wentDown(Key::P)) {
    engine().setTimeScale(kFrozenTimeScale);
  } else if (in.wentDown(Key::R)) {
    // The scale becomes 1 whatever it was before the freeze.
    engine().setTimeScale(1);
  } else if (in.wentDown(Key::S)) {
    engine().captureScreenshot(ScreenShotName(engine().dataDirectory()), kSuperSize);
  }
}

}  // namespace qm
