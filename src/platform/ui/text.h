#pragma once
// A text label: UTF-8 text in DejaVu Sans, laid out in its object's rectangle.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <string>

namespace qm {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

class Text : public Component {
  QM_COMPONENT(Text, Component)

  std::string text;
  float fontSize = 28;     // reference pixels
  Vec4 color{1, 1, 1, 1};  // RGBA, 0..1
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  bool bold = false;

  // "left", "center", "right"; "top", "middle", "bottom". Other names are a DataError.
  std::string alignName() const;
  void setAlignName(std::string name);
  std::string verticalAlignName() const;
  void setVerticalAlignName(std::string name);
};

}  // namespace qm
