#pragma once
// A light. A directional light shines along its object's forward (+Z) axis; the
// first shown directional light that casts shadows is the sun of the shadow map.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
  QM_COMPONENT(Light, Component)

  // Scene data names it "lightType": "type" names the component itself.
  LightType type = LightType::Directional;
  Vec3 color{1, 1, 1};
  float intensity = 1;
  float range = 10;       // m, point and spot lights
  float spotAngle = 45;   // degrees, full cone
  bool castShadows = true;

  // "directional", "point" or "spot"; another name is a DataError.
  std::string typeName() const;
  void setTypeName(std::string name);
};

}  // namespace qm
