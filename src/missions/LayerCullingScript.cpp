/*
 * Sets per-layer draw distances once, when the object starts; without a camera it does nothing.
 */
#include "missions/LayerCullingScript.h"

#include "platform/render/camera.h"

namespace qm {

void LayerCullingScript::reflect(TypeBuilder<LayerCullingScript>&) {}

void LayerCullingScript::onStart() {
  auto* camera = getComponent<qm::Camera>();
  if (!camera) return;
  // Starts as all zeros, which leaves a layer at the far plane.
  std::array<float, qm::Camera::kLayers> distances{};
  distances[9] = 100;
  distances[14] = 150;
  camera->setLayerCullDistances(distances);
}

}  // namespace qm
