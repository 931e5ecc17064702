/*
 * Converts a light's type to and from the text used in scene data, and registers its fields for
 * reflection, the type going through that text.
 */
#include "platform/render/light.h"

namespace qm {

std::string Light::typeName() const {
  switch (type) {
    case LightType::Point: return "point";
    case LightType::Spot: return "spot";
    // Leaves the switch for the shared return, which also answers for a value outside the enum.
    case LightType::Directional: break;
  }
  return "directional";
}

void Light::setTypeName(std::string name) {
  if (name == "directional") {
    type = LightType::Directional;
  } else if (name == "point") {
    type = LightType::Point;
  } else if (name == "spot") {
    type = LightType::Spot;
  } else {
    // Thrown before any assignment, so the light keeps its former type.
    throw DataError("lightType '" + name + "' is not one of directional, point, spot");
  }
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.property("lightType", &Light::typeName, &Light::setTypeName)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("spotAngle", &Light::spotAngle)
      .field("castShadows", &Light::castShadows);
}

}  // namespace qm
