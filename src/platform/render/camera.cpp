/*
 * Stores per-layer draw distances and finds the camera for the player's view. The distance list is
 * either empty or kLayers long, and the readers rely on that to index and copy without checking
 * its size.
 */
#include "platform/render/camera.h"

#include "platform/core/engine.h"

#include <algorithm>
#include <string>

namespace qm {

float Camera::layerCullDistance(int layer) const {
  // Layers -1 and 32 both give 0, the same answer as an empty list. The sign is tested before the
  // cast, which would turn -1 into a huge index.
  if (cullDistances_.empty() || layer < 0 || static_cast<std::size_t>(layer) >= kLayers) return 0;
  return cullDistances_[static_cast<std::size_t>(layer)];
}

std::array<float, Camera::kLayers> Camera::layerCullDistances() const {
  std::array<float, kLayers> out{};
  if (!cullDistances_.empty()) std::copy(cullDistances_.begin(), cullDistances_.end(), out.begin());
  return out;
}

void Camera::setLayerCullDistances(const std::array<float, kLayers>& distances) {
  cullDistances_.assign(distances.begin(), distances.end());
}

std::vector<float> Camera::cullDistanceList() const { return cullDistances_; }

void Camera::setCullDistanceList(std::vector<float> distances) {
  // Throws before the assignment, so a list of the wrong length leaves the old distances in place.
  if (!distances.empty() && distances.size() != kLayers)
    throw DataError("expected " + std::to_string(kLayers) + " distances (one per layer) or none, found " +
                    std::to_string(distances.size()));
  cullDistances_ = std::move(distances);
}

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("depth", &Camera::depth)
      .property("layerCullDistances", &Camera::cullDistanceList, &Camera::setCullDistanceList);
}

Camera* mainCamera(const Engine& engine) {
  for (SceneObject* o : engine.findAllWithTag(kMainCameraTag)) {
    for (Camera* c : o->getComponents<Camera>()) {
      // An inactive camera is passed over and the search goes on, to later tagged objects too.
      if (c->isActive()) return c;
    }
  }
  return nullptr;
}

}  // namespace qm
