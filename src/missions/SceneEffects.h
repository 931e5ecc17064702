#pragma once
// Small scene effects: a swinging rotation, an object that hides itself after a
// while, per-layer draw distances, weather that follows the camera, and the
// settings of a terrain scatter tool.

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"

#include <cstdint>

namespace qm {

// Swings the object about its local Z axis: angle = sin(time / _Period) x _Angle.
class Rotator : public Component {
 public:
  float _Angle = 0;   // amplitude, degrees
  float _Period = 1;  // time divisor, seconds per radian
  float _Time = 0;    // game seconds accumulated

  void onUpdate(float dt) override;

  static void reflect(TypeBuilder<Rotator>& t) {
    t.field("_Angle", &Rotator::_Angle).field("_Period", &Rotator::_Period);
  }
};

// Hides its object `deactiveTime` game seconds after each showing.
class SelfDecativator : public Component {
 public:
  float deactiveTime = 10;

  void onEnable() override;
  void Deactive();

  static void reflect(TypeBuilder<SelfDecativator>& t) {
    t.field("deactiveTime", &SelfDecativator::deactiveTime).op("Deactive", &SelfDecativator::Deactive);
  }
};

// Gives the camera on its object the game's draw distances: layer 9 at 100,
// layer 14 at 150, every other layer at the far plane.
class LayerCullingScript : public Component {
 public:
  void onStart() override;
  static void reflect(TypeBuilder<LayerCullingScript>&) {}
};

// Keeps a rain or snow particle effect above and ahead of the camera.
class SnowController : public Component {
 public:
  Ref<qm::Camera> Camera;
  Ref<SceneObject> RainFallParticleSystem;
  float RainHeight = 25;          // along the effect's own up axis
  float RainForwardOffset = -7;   // along the effect's own forward axis

  void onUpdate(float dt) override;

  static void reflect(TypeBuilder<SnowController>& t) {
    t.field("Camera", &SnowController::Camera)
        .field("RainFallParticleSystem", &SnowController::RainFallParticleSystem)
        .field("RainHeight", &SnowController::RainHeight)
        .field("RainForwardOffset", &SnowController::RainForwardOffset);
  }
};

// Settings for scattering copies of an object over terrain; the game reads none.
class TerrainRand : public Component {
 public:
  Ref<SceneObject> templateObject;
  std::int32_t count = 1000;
  float randomRotationX = 0;
  float randomRotationY = 0;
  float randomRotationZ = 0;

  static void reflect(TypeBuilder<TerrainRand>& t) {
    t.field("templateObject", &TerrainRand::templateObject)
        .field("count", &TerrainRand::count)
        .field("randomRotationX", &TerrainRand::randomRotationX)
        .field("randomRotationY", &TerrainRand::randomRotationY)
        .field("randomRotationZ", &TerrainRand::randomRotationZ);
  }
};

}  // namespace qm
