#pragma once
// A development aid on a hardware keyboard, one action per frame in this order:
// P freezes the game clock (time scale 0.0001), R releases it (1), S saves a
// screenshot at four times the display resolution into the persistent data
// directory, named by the local date and time ("2020-05-01_14-03-09.png"; two
// shots in one second share the name, the second replaces the first). Without a
// renderer the engine logs the request and writes nothing.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace qm {

class ScreenShotTaker : public Component {
  QM_COMPONENT(ScreenShotTaker, Component)

 public:
  static constexpr double kFrozenTimeScale = 0.0001;
  static constexpr int kSuperSize = 4;  // times the display resolution

  // directory + separator + "yyyy-MM-dd_HH-mm-ss" + ".png", for a local time...
  static std::string ScreenShotName(const std::filesystem::path& directory, const std::tm& localTime);
  // ...and for now.
  static std::string ScreenShotName(const std::filesystem::path& directory);

  void onUpdate(float dt) override;
};

}  // namespace qm
