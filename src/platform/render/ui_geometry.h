#pragma once
// The interface as triangles: images (colour or picture, with their fill) and text,
// in draw order, grouped into runs that share a texture. Built on the CPU from the
// laid-out elements; the GL renderer draws the runs.

#include "platform/core/math.h"
#include "platform/ui/ui_system.h"

#include <functional>
#include <string>
#include <vector>

namespace qm {

class FontAtlas;
class Image;

struct UIVertex {
  Vec2 position;  // screen pixels
  Vec2 uv;
  Vec4 color;
  // The rounded skin, worked out per pixel: the point's offset from its shape's
  // centre, and the shape's half width and height, corner radius and softness (a
  // shadow's blur width), all in screen pixels. A zero shape draws as it is.
  Vec2 local{0, 0};
  Vec4 shape{0, 0, 0, 0};
};

// Texture keys: "" white (only for a run that starts with a plain colour), kFontTexture / kBoldFontTexture the font atlases, else
// what the texture callback named (a sprite path, the minimap).
inline constexpr const char* kFontTexture = "#font";
inline constexpr const char* kBoldFontTexture = "#font-bold";

// The texture coordinates of a plain colour: the shader draws it without its
// run's texture, so plain images share the runs of text and pictures.
inline constexpr Vec2 kPlainUv{-2, -2};

struct UIDrawRun {
  std::string texture;
  std::size_t first = 0;
  std::size_t count = 0;
};

struct UIGeometry {
  std::vector<UIVertex> vertices;
  std::vector<UIDrawRun> runs;
  void clear() {
    vertices.clear();
    runs.clear();
  }
};

struct UIGeometrySources {
  const FontAtlas* font = nullptr;
  const FontAtlas* boldFont = nullptr;
  // The texture an image draws with ("" for the plain colour).
  std::function<std::string(const Image&)> textureOf;
  // A texture's size in pixels (for preserveAspect); zero when unknown.
  std::function<Vec2(const std::string&)> textureSize;
};

// The alpha the fades above an element (UIFade on its object or its parents) draw
// it at.
float fadeAlpha(const SceneObject& object);

// The softness of an image's drop shadow, its offset down the screen and its
// darkness, for a shadow width in screen pixels.
inline constexpr float kShadowDrop = 0.35f;     // of the width, downwards
inline constexpr float kShadowOpacity = 0.45f;  // times the image's alpha

// The minimap's marks: the route ahead and the target's dot.
inline constexpr Vec4 kMinimapRouteColor{1.0f, 0.82f, 0.22f, 0.9f};
inline constexpr Vec4 kMinimapGoalColor{0.2f, 0.85f, 0.35f, 1.0f};

void buildUIGeometry(const std::vector<UIElement>& elements, const UIGeometrySources& sources, UIGeometry& out);

// The filled part of a rectangle as triangles (3 points each) in screen pixels, for
// an image's fill method, origin, direction and amount.
std::vector<Vec2> fillTriangles(const UIRect& rect, const Image& image);

}  // namespace qm
