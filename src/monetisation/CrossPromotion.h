#pragma once
// The promotion popup: a random catalogue game with its icon, wide picture, name,
// punch line and rating; install opens its store page and closes the popup,
// close destroys the popup object (a later popup is a new copy).

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflection.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>
#include <string>

namespace qm {

class CrossPromotion : public Component {
  QM_COMPONENT(CrossPromotion, Component)

 public:
  Ref<Image> myIconImage;
  Ref<Image> rectangleImage;
  Ref<Text> gameName;
  Ref<Text> punchLine;
  Ref<Text> rating;
  std::string bundleID;
  std::int32_t randomIndex = 0;

  // With an empty catalogue the pictures are hidden and install only closes.
  void Setup();
  void OnInstallClick();
  void OnClose();

  void onEnable() override { Setup(); }
};

}  // namespace qm
