#include "platform/render/ui_geometry.h"

#include "platform/render/font.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

constexpr float kPi = 3.14159265358979f;

void addTriangles(UIGeometry& g, const std::string& texture, const std::vector<Vec2>& points, const UIRect& uvRect,
                  Vec4 color) {
  if (points.empty()) return;
  if (g.runs.empty() || g.runs.back().texture != texture) g.runs.push_back({texture, g.vertices.size(), 0});
  const Vec2 size = uvRect.size();
  for (const Vec2& p : points) {
    const Vec2 uv = size.x > 0 && size.y > 0 ? (p - uvRect.min) / size : Vec2(0, 0);
    g.vertices.push_back({p, uv, color});
  }
  g.runs.back().count += points.size();
}

void addQuad(UIGeometry& g, const std::string& texture, Vec2 a, Vec2 b, Vec2 uva, Vec2 uvb, Vec4 color) {
  if (g.runs.empty() || g.runs.back().texture != texture) g.runs.push_back({texture, g.vertices.size(), 0});
  const UIVertex v[6] = {{a, uva, color},
                         {{b.x, a.y}, {uvb.x, uva.y}, color},
                         {b, uvb, color},
                         {a, uva, color},
                         {b, uvb, color},
                         {{a.x, b.y}, {uva.x, uvb.y}, color}};
  g.vertices.insert(g.vertices.end(), std::begin(v), std::end(v));
  g.runs.back().count += 6;
}

// Where a ray from the centre at `angle` (radians, 0 up, clockwise on screen)
// leaves the rectangle.
Vec2 edgePoint(const UIRect& r, float angle) {
  const Vec2 c = r.center();
  const Vec2 half = r.size() * 0.5f;
  const Vec2 d(std::sin(angle), -std::cos(angle));
  float t = 1e9f;
  if (std::abs(d.x) > 1e-6f) t = std::min(t, half.x / std::abs(d.x));
  if (std::abs(d.y) > 1e-6f) t = std::min(t, half.y / std::abs(d.y));
  return c + d * t;
}

void drawText(const Text& text, const UIElement& e, const UIGeometrySources& src, UIGeometry& g) {
  const FontAtlas* font = text.bold && src.boldFont && src.boldFont->loaded() ? src.boldFont : src.font;
  if (!font || !font->loaded() || text.text.empty()) return;
  const std::string texture = font == src.boldFont ? kBoldFontTexture : kFontTexture;
  const float size = text.fontSize * e.scale;
  if (!(size > 0)) return;
  const std::vector<std::string> lines = font->wrap(text.text, size, e.rect.size().x);
  const float lh = font->lineHeight(size);
  const float block = lh * static_cast<float>(lines.size());
  float top = e.rect.min.y;
  if (text.verticalAlign == TextVerticalAlign::Middle) top = e.rect.center().y - block / 2;
  if (text.verticalAlign == TextVerticalAlign::Bottom) top = e.rect.max.y - block;
  std::vector<GlyphQuad> quads;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float w = font->measure(lines[i], size);
    float x = e.rect.min.x;
    if (text.align == TextAlign::Center) x = e.rect.center().x - w / 2;
    if (text.align == TextAlign::Right) x = e.rect.max.x - w;
    const float baseline = top + lh * static_cast<float>(i) + font->ascent(size);
    quads.clear();
    // Whole pixels keep the glyphs crisp.
    font->layoutLine(lines[i], size, {std::round(x), std::round(baseline)}, quads);
    for (const GlyphQuad& q : quads) addQuad(g, texture, q.min, q.max, q.uvMin, q.uvMax, text.color);
  }
}

}  // namespace

std::vector<Vec2> fillTriangles(const UIRect& r, const Image& image) {
  const float f = image.fillAmount();
  std::vector<Vec2> out;
  if (f <= 0 || r.size().x <= 0 || r.size().y <= 0) return out;
  auto quad = [&](Vec2 a, Vec2 b) {
    out.insert(out.end(), {a, {b.x, a.y}, b, a, b, {a.x, b.y}});
  };
  switch (image.fillMethod) {
    case FillMethod::Horizontal: {
      const float w = r.size().x * f;
      if (image.fillOrigin == 1) {
        quad({r.max.x - w, r.min.y}, r.max);
      } else {
        quad(r.min, {r.min.x + w, r.max.y});
      }
      return out;
    }
    case FillMethod::Vertical: {
      const float h = r.size().y * f;
      if (image.fillOrigin == 1) {
        quad(r.min, {r.max.x, r.min.y + h});  // from the top
      } else {
        quad({r.min.x, r.max.y - h}, r.max);  // from the bottom
      }
      return out;
    }
    case FillMethod::Radial: break;
  }
  if (f >= 1) {
    quad(r.min, r.max);
    return out;
  }
  const float start = static_cast<float>(std::clamp(image.fillOrigin, 0, 3)) * kPi / 2;
  const float sweep = 2 * kPi * f * (image.fillClockwise ? 1.0f : -1.0f);
  // Sample the sweep, with the rectangle's corners so its edges stay straight.
  std::vector<float> angles;
  const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 16))));
  for (int i = 0; i <= steps; ++i) angles.push_back(sweep * static_cast<float>(i) / static_cast<float>(steps));
  const Vec2 half = r.size() * 0.5f;
  const float cornerA = std::atan2(half.x, half.y);  // angle of the top-right corner from up
  for (float corner : {cornerA, kPi - cornerA, kPi + cornerA, 2 * kPi - cornerA}) {
    for (float k : {-2.0f, 0.0f, 2.0f}) {
      const float rel = corner - start + k * kPi;
      if ((sweep > 0 && rel > 0 && rel < sweep) || (sweep < 0 && rel < 0 && rel > sweep)) angles.push_back(rel);
    }
  }
  std::sort(angles.begin(), angles.end(), [&](float a, float b) { return sweep > 0 ? a < b : a > b; });
  const Vec2 c = r.center();
  for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
    const Vec2 a = edgePoint(r, start + angles[i]), b = edgePoint(r, start + angles[i + 1]);
    if (sweep > 0) {
      out.insert(out.end(), {c, a, b});
    } else {
      out.insert(out.end(), {c, b, a});
    }
  }
  return out;
}

void buildUIGeometry(const std::vector<UIElement>& elements, const UIGeometrySources& src, UIGeometry& g) {
  g.clear();
  for (const UIElement& e : elements) {
    const SceneObject& o = *e.object;
    if (const Image* img = o.getComponent<Image>(); img && img->isActive()) {
      Vec4 color = img->color;
      if (const Button* b = o.getComponent<Button>()) color *= b->tint();
      const std::string texture = src.textureOf ? src.textureOf(*img) : std::string();
      UIRect r = e.rect;
      if (img->preserveAspect && !texture.empty() && src.textureSize) {
        const Vec2 ts = src.textureSize(texture);
        if (ts.x > 0 && ts.y > 0 && r.size().x > 0 && r.size().y > 0) {
          const float k = std::min(r.size().x / ts.x, r.size().y / ts.y);
          const Vec2 c = r.center(), h = ts * k * 0.5f;
          r = {c - h, c + h};
        }
      }
      if (color.a > 0) addTriangles(g, texture, fillTriangles(r, *img), r, color);
    }
    if (const Text* t = o.getComponent<Text>(); t && t->isActive() && t->color.a > 0) drawText(*t, e, src, g);
  }
}

}  // namespace qm
