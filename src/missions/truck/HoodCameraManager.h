#pragma once

#include "platform/core/component.h"
#include "platform/vehicle/hood_view_handler.h"

#include <vector>

namespace qm {

class MeshRenderer;

// The truck's first-person view: the outer body is not drawn and the cab interior
// is, while the vehicle camera is in its first-person view.
class HoodCameraManager : public HoodViewHandler {
  QM_COMPONENT(HoodCameraManager, HoodViewHandler)

  std::vector<Ref<MeshRenderer>> VehicleMain;          // the outer body
  std::vector<Ref<SceneObject>> hoodCameraEntities;    // shown only in first person

  void showHoodCamera();
  void HideHoodCamera();
  void showHoodView() override { showHoodCamera(); }
  void hideHoodView() override { HideHoodCamera(); }

  void onStart() override { HideHoodCamera(); }
};

}  // namespace qm
