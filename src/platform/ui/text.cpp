/*
 * Converts the label's two alignments between enum values and the names used in data. The
 * properties registered in reflect go through these converters, so a new alignment needs both its
 * getter and its setter extended.
 */
#include "platform/ui/text.h"

namespace qm {

std::string Text::alignName() const {
  // Center is the fallback, so an added enum value would read as "center" until named here.
  return align == TextAlign::Left ? "left" : align == TextAlign::Right ? "right" : "center";
}

void Text::setAlignName(std::string name) {
  if (name == "left") {
    align = TextAlign::Left;
  } else if (name == "center") {
    align = TextAlign::Center;
  } else if (name == "right") {
    align = TextAlign::Right;
  } else {
    // Reached before align is assigned, so a bad name leaves the old alignment.
    throw DataError("align '" + name + "' is not one of left, center, right");
  }
}

std::string Text::verticalAlignName() const {
  return verticalAlign == TextVerticalAlign::Top      ? "top"
         : verticalAlign == TextVerticalAlign::Bottom ? "bottom"
                                                      : "middle";
}

void Text::setVerticalAlignName(std::string name) {
  if (name == "top") {
    verticalAlign = TextVerticalAlign::Top;
  } else if (name == "middle") {
    verticalAlign = TextVerticalAlign::Middle;
  } else if (name == "bottom") {
    verticalAlign = TextVerticalAlign::Bottom;
  } else {
    // The centre is called "middle" here; "center" belongs to the horizontal names and throws.
    throw DataError("verticalAlign '" + name + "' is not one of top, middle, bottom");
  }
}

void Text::reflect(TypeBuilder<Text>& t) {
  t.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .property("align", &Text::alignName, &Text::setAlignName)
      .property("verticalAlign", &Text::verticalAlignName, &Text::setVerticalAlignName)
      .field("bold", &Text::bold);
}

}  // namespace qm
