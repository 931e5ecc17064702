/*
 * Turns laid-out UI elements into one vertex list, cut into runs that share a texture.
 * buildUIGeometry walks the elements in order and adds each one's shadow, image, minimap marks and
 * text, so later triangles lie over earlier ones. The helpers append through addTriangles or
 * addQuad, which extend the last run where they can and open a new one otherwise. Rounded corners
 * and soft shadows are not cut into the triangles: the vertices carry a shape for the pixel
 * shader.
 */
#include "platform/render/ui_geometry.h"

#include "platform/core/math.h"
#include "platform/render/font.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_fade.h"
#include "platform/vehicle/minimap.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// A rounded shape for the pixel shader: centre, half size, radius, softness.
struct Shape {
  Vec2 centre{0, 0};
  Vec4 shape{0, 0, 0, 0};
};

// The radius is held to half the shorter side: a 100 x 40 rectangle asked for a radius of 30 gets
// 20, which makes its short ends half circles.
Shape roundedShape(const UIRect& r, float radius, float softness) {
  const Vec2 half = r.size() * 0.5f;
  return {r.center(), Vec4(half.x, half.y, std::clamp(radius, 0.0f, std::min(half.x, half.y)), softness)};
}

// Appends `points` as a triangle list, three to a triangle. `uvRect` is the area the whole texture
// covers, so points filling only part of it show that part of the picture, not a squeezed whole.
void addTriangles(UIGeometry& g, const std::string& texture, const std::vector<Vec2>& points, const UIRect& uvRect,
                  Vec4 color, const Shape* shape = nullptr) {
  if (points.empty()) return;
  // A plain colour needs no texture, so it joins whatever run is open: fewer draw
  // calls, each of which a software rasteriser pays for.
  const bool plain = texture.empty();
  // Only the last run can grow, because a run is one unbroken stretch of vertices and drawing
  // order must hold. A plain colour opens a run only when there is none yet.
  if (g.runs.empty() || (!plain && g.runs.back().texture != texture)) g.runs.push_back({texture, g.vertices.size(), 0});
  const Vec2 size = uvRect.size();
  for (const Vec2& p : points) {
    const Vec2 uv = plain ? kPlainUv : size.x > 0 && size.y > 0 ? (p - uvRect.min) / size : Vec2(0, 0);
    UIVertex v{p, uv, color};
    if (shape) {
      // The offset from the shape's centre lets the shape reach past or stop short of the
      // triangles drawn.
      v.local = p - shape->centre;
      v.shape = shape->shape;
    }
    g.vertices.push_back(v);
  }
  g.runs.back().count += points.size();
}

// Adds two triangles with corners `a` and `b` opposite each other. Glyphs that follow one another
// in the same font share a run.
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

std::vector<Vec2> rectTriangles(const UIRect& r) {
  return {r.min, {r.max.x, r.min.y}, r.max, r.min, r.max, {r.min.x, r.max.y}};
}

// A soft shadow under a rectangle: the rounded shape blurred by `width`, dropped
// a little down the screen.
void addShadow(UIGeometry& g, const UIRect& r, float radius, float width, float alpha) {
  const Vec2 drop(0, width * kShadowDrop);
  const UIRect body{r.min + drop, r.max + drop};
  // The blur reaches `width` beyond the body on each side, so the triangles must cover that margin
  // or the shadow would end in a hard edge.
  const UIRect outer{body.min - Vec2(width), body.max + Vec2(width)};
  const Shape s = roundedShape(body, radius, width);
  addTriangles(g, "", rectTriangles(outer), outer, {0, 0, 0, kShadowOpacity * alpha}, &s);
}

// The segment a..b cut to the square -1..1 (Liang and Barsky); false when none of
// it lies inside.
bool clipToSquare(Vec2& a, Vec2& b) {
  float t0 = 0, t1 = 1;
  const Vec2 d = b - a;
  const float p[4] = {-d.x, d.x, -d.y, d.y};
  const float q[4] = {a.x + 1, 1 - a.x, a.y + 1, 1 - a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: the segment is either wholly beyond it or not limited by it, and
    // dividing by zero is avoided.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const float t = q[i] / p[i];
    // A negative p means the segment enters across this side, a positive one that it leaves.
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // The old start is kept because `b` is also measured from it, after `a` has been overwritten.
  const Vec2 a0 = a;
  a = a0 + d * t0;
  b = a0 + d * t1;
  return true;
}

// The route ahead as a line and the target as a dot on the minimap's picture; a
// target off the map sits on its edge, in its direction.
void drawMinimapMarks(const Minimap& map, const UIElement& e, float alpha, UIGeometry& g) {
  if (!map.target) return;
  const UIRect& r = e.rect;
  const Vec2 c = r.center(), half = r.size() * 0.5f;
  if (!(half.x > 0) || !(half.y > 0)) return;
  // Screen y runs down, hence the minus: on a 200 x 200 picture centred at (200, 200), map point
  // (0.5, 0.5) lands at (250, 150).
  const auto toScreen = [&](Vec2 p) { return Vec2(c.x + p.x * half.x, c.y - p.y * half.y); };
  const float width = std::max(1.5f, 3.0f * e.scale);
  const Vec4 line = kMinimapRouteColor * Vec4(1, 1, 1, alpha);
  std::vector<Vec2> tris;
  Vec2 prev = map.toMap(map.target->position());
  for (const Vec3& w : map.route) {
    Vec2 a = prev, b = map.toMap(w);
    // Keeps the unclipped end, so the next piece starts at the true route point even when this one
    // was cut or lay outside.
    prev = b;
    if (!clipToSquare(a, b)) continue;
    const Vec2 sa = toScreen(a), sb = toScreen(b);
    const Vec2 along = sb - sa;
    const float len = std::sqrt(along.x * along.x + along.y * along.y);
    // Pieces this short have no usable direction, and the divisions by `len` below need one.
    if (len < 1e-3f) continue;
    const Vec2 n = Vec2(-along.y, along.x) / len * (width * 0.5f);
    // Each piece runs half a width past its ends, so the joints close.
    const Vec2 ext = along / len * (width * 0.5f);
    const Vec2 p0 = sa - ext + n, p1 = sb + ext + n, p2 = sb + ext - n, p3 = sa - ext - n;
    tris.insert(tris.end(), {p0, p1, p2, p0, p2, p3});
  }
  addTriangles(g, "", tris, r, line);
  if (!map.goal) return;
  Vec2 p = map.toMap(map.goal->position());
  const float radius = 7.0f * e.scale;
  // The limit is pulled in by the dot's radius so that the whole dot stays on the picture: a
  // radius of 7 on a half size of 100 gives 0.93.
  const Vec2 inset(1 - radius / half.x, 1 - radius / half.y);
  const float over = std::max(std::abs(p.x) / std::max(inset.x, 1e-3f), std::abs(p.y) / std::max(inset.y, 1e-3f));
  // Dividing both coordinates by the same number keeps the direction: with a limit of 0.93, (1.86,
  // 0) has an `over` of 2 and moves to (0.93, 0).
  if (over > 1) p /= over;
  const Vec2 s = toScreen(p);
  const UIRect dot{s - Vec2(radius), s + Vec2(radius)};
  // Back to front: shadow, then the white rim 1.5 units wider, then the coloured dot on top.
  addShadow(g, dot, radius, 3.0f * e.scale, alpha);
  const UIRect rim{dot.min - Vec2(1.5f * e.scale), dot.max + Vec2(1.5f * e.scale)};
  const Shape rs = roundedShape(rim, radius + 1.5f * e.scale, 0);
  addTriangles(g, "", rectTriangles(rim), rim, Vec4(1, 1, 1, alpha), &rs);
  const Shape ds = roundedShape(dot, radius, 0);
  addTriangles(g, "", rectTriangles(dot), dot, kMinimapGoalColor * Vec4(1, 1, 1, alpha), &ds);
}

// Where a ray from the centre at `angle` (radians, 0 up, clockwise on screen)
// leaves the rectangle.
Vec2 edgePoint(const UIRect& r, float angle) {
  const Vec2 c = r.center();
  const Vec2 half = r.size() * 0.5f;
  const Vec2 d(std::sin(angle), -std::cos(angle));
  float t = 1e9f;
  // The nearer of the two side distances wins; a direction almost parallel to a pair of sides
  // skips that pair. On a 200 x 100 rectangle at 45 degrees the distances are about 141 and 71, so
  // the ray leaves through the top, 50 right of the centre.
  if (std::abs(d.x) > 1e-6f) t = std::min(t, half.x / std::abs(d.x));
  if (std::abs(d.y) > 1e-6f) t = std::min(t, half.y / std::abs(d.y));
  return c + d * t;
}

void drawText(const Text& text, const UIElement& e, const UIGeometrySources& src, float alpha, UIGeometry& g) {
  // Bold text falls back to the regular font when the bold one is missing or not loaded. The
  // texture name follows the font chosen, as glyph coordinates fit only their own atlas.
  const FontAtlas* font = text.bold && src.boldFont && src.boldFont->loaded() ? src.boldFont : src.font;
  if (!font || !font->loaded() || text.text.empty()) return;
  const std::string texture = font == src.boldFont ? kBoldFontTexture : kFontTexture;
  const float size = text.fontSize * e.scale;
  if (!(size > 0)) return;
  const std::vector<std::string> lines = font->wrap(text.text, size, e.rect.size().x);
  const float lh = font->lineHeight(size);
  // The wrapped lines are aligned as one block. Three lines of 20 in a rectangle 100 high start 20
  // below its top for Middle; a block too tall for Middle or Bottom starts above the rectangle.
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
    // The font places glyphs from the baseline, so the ascent takes the line's top down to it.
    const float baseline = top + lh * static_cast<float>(i) + font->ascent(size);
    quads.clear();
    // Whole pixels keep the glyphs crisp.
    font->layoutLine(lines[i], size, {std::round(x), std::round(baseline)}, quads);
    const Vec4 color = text.color * Vec4(1, 1, 1, alpha);
    for (const GlyphQuad& q : quads) addQuad(g, texture, q.min, q.max, q.uvMin, q.uvMax, color);
  }
}

}  // namespace

// Covers the filled share of `r` with triangles, and gives none for an empty fill or a rectangle
// without area. Linear fills are one quad; a radial fill is a fan around the centre.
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
      // Origin 1 fills from the right, and other values from the left.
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
  // A full radial fill is the plain rectangle. Returning here also keeps the sweep below a whole
  // turn for the corner search.
  if (f >= 1) {
    quad(r.min, r.max);
    return out;
  }
  // Origins 0 to 3 start at the top, right, bottom and left, a quarter turn apart clockwise; other
  // values are clamped.
  const float start = static_cast<float>(std::clamp(image.fillOrigin, 0, 3)) * kPi / 2;
  const float sweep = 2 * kPi * f * (image.fillClockwise ? 1.0f : -1.0f);
  // Sample the sweep, with the rectangle's corners so its edges stay straight.
  std::vector<float> angles;
  // Steps are at most a sixteenth of a half turn: a fill of 0.3 sweeps 0.6 pi, which makes 9.6 and
  // so 10 steps.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 16))));
  for (int i = 0; i <= steps; ++i) angles.push_back(sweep * static_cast<float>(i) / static_cast<float>(steps));
  const Vec2 half = r.size() * 0.5f;
  const float cornerA = std::atan2(half.x, half.y);  // angle of the top-right corner from up
  for (float corner : {cornerA, kPi - cornerA, kPi + cornerA, 2 * kPi - cornerA}) {
    // Corner angles are measured from the top but the sweep from its own start, so a whole turn
    // either way is tried to bring each corner into range. Starting at the left (1.5 pi) on a
    // square, the top-right corner at 0.25 pi gives -1.25 pi, and one turn more gives 0.75 pi.
    for (float k : {-2.0f, 0.0f, 2.0f}) {
      const float rel = corner - start + k * kPi;
      if ((sweep > 0 && rel > 0 && rel < sweep) || (sweep < 0 && rel < 0 && rel > sweep)) angles.push_back(rel);
    }
  }
  // Corners were added after the samples, and the fan needs its angles in sweep order, falling for
  // an anticlockwise sweep. A corner that repeats a sample only adds a triangle without area.
  std::sort(angles.begin(), angles.end(), [&](float a, float b) { return sweep > 0 ? a < b : a > b; });
  const Vec2 c = r.center();
  for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
    const Vec2 a = edgePoint(r, start + angles[i]), b = edgePoint(r, start + angles[i + 1]);
    // The last two points swap with the sweep's direction, so both cases wind clockwise on screen
    // like the quads.
    if (sweep > 0) {
      out.insert(out.end(), {c, a, b});
    } else {
      out.insert(out.end(), {c, b, a});
    }
  }
  return out;
}

// Multiplies the active fades on the object and all its ancestors: 0.5 on a panel and 0.5 on its
// parent leave 0.25. Without a fade the result is 1.
float fadeAlpha(const SceneObject& object) {
  float alpha = 1;
  for (const SceneObject* o = &object; o; o = o->parent()) {
    if (const UIFade* f = o->getComponent<UIFade>(); f && f->isActive()) alpha *= f->alpha();
  }
  return alpha;
}

// Starts by clearing `g`, so it holds just this call's elements. Elements faded to nothing add no
// vertices.
void buildUIGeometry(const std::vector<UIElement>& elements, const UIGeometrySources& src, UIGeometry& g) {
  g.clear();
  for (const UIElement& e : elements) {
    const SceneObject& o = *e.object;
    const float alpha = fadeAlpha(o);
    if (!(alpha > 0)) continue;
    if (const Image* img = o.getComponent<Image>(); img && img->isActive()) {
      Vec4 color = img->color;
      // The button's tint colours the image only; text on the same object keeps its own colour.
      if (const Button* b = o.getComponent<Button>()) color *= b->tint();
      color.a *= alpha;
      const std::string texture = src.textureOf ? src.textureOf(*img) : std::string();
      UIRect r = e.rect;
      if (img->preserveAspect && !texture.empty() && src.textureSize) {
        const Vec2 ts = src.textureSize(texture);
        if (ts.x > 0 && ts.y > 0 && r.size().x > 0 && r.size().y > 0) {
          // The smaller ratio fits the whole picture inside: a 50 x 50 texture in a 200 x 100
          // rectangle scales by 2 and sits centred at 100 x 100. Only the image and its shadow use
          // this smaller `r`; marks and text keep the element's rectangle.
          const float k = std::min(r.size().x / ts.x, r.size().y / ts.y);
          const Vec2 c = r.center(), h = ts * k * 0.5f;
          r = {c - h, c + h};
        }
      }
      if (color.a > 0) {
        const float radius = std::max(img->cornerRadius, 0.0f) * e.scale;
        const float shadow = std::max(img->shadow, 0.0f) * e.scale;
        // A shadow only under a whole image: a gauge's would show its empty part.
        if (shadow > 0 && img->fillAmount() >= 1) addShadow(g, r, radius, shadow, color.a);
        if (radius > 0) {
          // The shape comes from the whole rectangle, not the filled part, so a partly filled
          // gauge keeps the outline's round corners and is cut straight where the fill ends.
          const Shape s = roundedShape(r, radius, 0);
          addTriangles(g, texture, fillTriangles(r, *img), r, color, &s);
        } else {
          addTriangles(g, texture, fillTriangles(r, *img), r, color);
        }
      }
    }
    if (const Minimap* m = o.getComponent<Minimap>(); m && m->isActive()) drawMinimapMarks(*m, e, alpha, g);
    if (const Text* t = o.getComponent<Text>(); t && t->isActive() && t->color.a > 0) drawText(*t, e, src, alpha, g);
  }
}

}  // namespace qm
