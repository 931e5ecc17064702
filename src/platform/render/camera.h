#pragma once
// A view into the scene from its object's transform, looking along its forward axis.

#include "platform/core/component.h"
#include "platform/core/reflection.h"

#include <array>
#include <string_view>
#include <vector>

namespace qm {

class Engine;

class Camera : public Component {
  QM_COMPONENT(Camera, Component)

  static constexpr std::size_t kLayers = 32;

  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;   // metres
  float farClip = 1000;    // metres
  float depth = 0;         // cameras draw in increasing depth; the highest ends on top

  // Beyond this distance (metres) objects of the layer are not drawn; 0 uses farClip.
  float layerCullDistance(int layer) const;
  std::array<float, kLayers> layerCullDistances() const;
  void setLayerCullDistances(const std::array<float, kLayers>& distances);

 private:
  // Scene data form: empty (all 0) or one entry per layer; other counts are a DataError.
  std::vector<float> cullDistanceList() const;
  void setCullDistanceList(std::vector<float> distances);

  std::vector<float> cullDistances_;  // empty or kLayers entries
};

// The tag of the camera the game draws the player's view with.
inline constexpr std::string_view kMainCameraTag = "MainCamera";

// The active camera of the first shown object tagged MainCamera; nullptr when none.
Camera* mainCamera(const Engine& engine);

}  // namespace qm
