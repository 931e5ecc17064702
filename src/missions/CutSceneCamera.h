#pragma once

#include "platform/core/component.h"

namespace qm {

// The parking intro camera; its animation calls CameraEnd when it is over.
class CutSceneCamera : public Component {
  QM_COMPONENT(CutSceneCamera, Component)

  void CameraEnd();
};

}  // namespace qm
