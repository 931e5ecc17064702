#pragma once

#include "platform/core/component.h"

namespace qm {

// The parking intro camera; its animation calls CameraEnd when it is over.
class CutSceneCamera : public Component {
 public:
  void CameraEnd();

  static void reflect(TypeBuilder<CutSceneCamera>& t) { t.op("CameraEnd", &CutSceneCamera::CameraEnd); }
};

}  // namespace qm
