#pragma once
// A value picked on a range. A change of the value fires onValueChanged with the new
// value (bindings without "args" receive it as their one argument).

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/ui/binding.h"

#include <vector>

namespace qm {

class Slider : public Component {
  QM_COMPONENT(Slider, Component)

  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;  // values are rounded to whole numbers
  bool interactable = true;
  std::vector<Binding> onValueChanged;
  // Laid out by the value, left to right: the fill spans from the left edge of its
  // parent to the value, the handle sits at the value. Both optional.
  Ref<SceneObject> fillRect;
  Ref<SceneObject> handleRect;

  // The value as a share of the range, 0..1 (0 for an empty range).
  float normalizedValue() const;
  void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }

  // Always within [minValue, maxValue] (either bound may be the larger) and whole
  // when wholeNumbers is set, also after the range changes.
  float value() const { return normalized(value_); }
  // Clamps and rounds; NaN reads as the lower bound. Fires onValueChanged only when
  // the value changes, and only for a slider in the running scene. Scene data and
  // template copies set it silently and may list it before or after the range.
  void setValue(float v);

 private:
  float normalized(float v) const;
  float value_ = 0;  // as set while loading; within the range once in the scene
};

}  // namespace qm
