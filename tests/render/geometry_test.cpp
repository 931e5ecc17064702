// CPU geometry of the renderer: primitives face outward at their documented size,
// image fills cover the right share of their rectangle, roads and terrain follow
// their data, and UTF-8 text decodes safely.

#include "platform/core/value.h"
#include "platform/render/font.h"
#include "platform/render/mesh_data.h"
#include "platform/render/ui_geometry.h"
#include "platform/ui/image.h"

#include <gmock/gmock.h>

#include <cmath>

namespace qm {
namespace {

float area(const std::vector<Vec2>& tris) {
  float a = 0;
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    const Vec2 u = tris[i + 1] - tris[i], v = tris[i + 2] - tris[i];
    a += std::abs(u.x * v.y - u.y * v.x) / 2;
  }
  return a;
}

TEST(MeshGeometry, PrimitivesAreUnitSizedAndFaceOutward) {
  struct Case {
    const char* name;
    Vec3 min, max;
  };
  const Case cases[] = {
      {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},      {"cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},   {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},           {"wedge", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},     {"ring", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
      {"wheel", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    const auto m = primitiveMesh(c.name);
    ASSERT_TRUE(m) << c.name;
    Vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m->vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    EXPECT_NEAR(glm::length(lo - c.min), 0, 1e-4f) << c.name;
    EXPECT_NEAR(glm::length(hi - c.max), 0, 1e-4f) << c.name;
    // Every triangle's winding agrees with its vertex normals (the flat ones face
    // away from the middle).
    for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      const MeshVertex& a = m->vertices[m->indices[i]];
      const MeshVertex& b = m->vertices[m->indices[i + 1]];
      const MeshVertex& d = m->vertices[m->indices[i + 2]];
      const Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
      if (glm::length(n) < 1e-8f) continue;
      ASSERT_GT(glm::dot(n, a.normal + b.normal + d.normal), 0) << c.name << " triangle " << i / 3;
    }
  }
  const auto wedge = primitiveMesh("wedge");
  for (const MeshVertex& v : wedge->vertices) EXPECT_LE(v.position.y, v.position.z + 1e-5f) << "under the slope";
  EXPECT_FALSE(primitiveMesh("truck1_body"));
}

TEST(MeshGeometry, RoadsAndTerrainFollowTheirData) {
  const MeshData road = roadMesh({{0, 0, 0}, {0, 1, 10}, {10, 1, 20}}, 4, false);
  ASSERT_EQ(road.vertices.size(), 6u);
  EXPECT_EQ(road.indices.size(), 12u);
  EXPECT_NEAR(road.vertices[0].position.x, -2, 1e-5f) << "left edge of a road heading +Z";
  EXPECT_NEAR(road.vertices[1].position.x, 2, 1e-5f);
  EXPECT_NEAR(road.vertices[0].position.y, 0.02f, 1e-6f) << "2 cm above the points";
  EXPECT_NEAR(road.vertices[2].uv.y, std::sqrt(101.0f) / 4, 1e-4f) << "v runs one per width along";
  EXPECT_EQ(roadMesh({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, 4, true).indices.size(), 18u) << "closed: one more piece";
  EXPECT_TRUE(roadMesh({{1, 0, 1}}, 4, false).indices.empty());

  const MeshData t = terrainMesh(3, 2, 2, {0, 1, 2, 3, 4, 5}, {10, 0, 20});
  ASSERT_EQ(t.vertices.size(), 6u);
  EXPECT_EQ(t.vertices[5].position, Vec3(14, 5, 22));
  EXPECT_EQ(t.indices.size(), 12u);
  EXPECT_TRUE(terrainMesh(3, 2, 2, {0, 1}, {}).vertices.empty()) << "heights that do not fit the grid";
}

TEST(MeshGeometry, GltfFilesWithTheirNodeTransforms) {
  const MeshData m = loadGltfMesh(std::filesystem::path(QM_TEST_DATA_DIR) / "models" / "triangle.gltf");
  ASSERT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(m.vertices[1].position, Vec3(2, 0, 0)) << "moved by its node";
  EXPECT_THAT([] { loadGltfMesh(std::filesystem::path(QM_TEST_DATA_DIR) / "scenes" / "GoldenRoad.json"); },
              ::testing::ThrowsMessage<DataError>(::testing::HasSubstr("GoldenRoad.json")));
}

TEST(UIFill, FillsCoverTheirShareOfTheRectangle) {
  const UIRect r{{10, 20}, {110, 70}};  // 100 x 50
  Image img;
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0, true, 0.3f}, {FillMethod::Horizontal, 1, true, 0.3f},
      {FillMethod::Vertical, 0, true, 0.6f},   {FillMethod::Vertical, 1, true, 0.6f},
      {FillMethod::Radial, 0, true, 0.125f},   {FillMethod::Radial, 0, true, 0.7f},
      {FillMethod::Radial, 3, false, 0.45f},   {FillMethod::Radial, 2, true, 1},
      {FillMethod::Radial, 1, true, 0},
  };
  for (const Case& c : cases) {
    img.fillMethod = c.method;
    img.fillOrigin = c.origin;
    img.fillClockwise = c.clockwise;
    img.setFillAmount(c.amount);
    const std::vector<Vec2> tris = fillTriangles(r, img);
    for (const Vec2& p : tris) {
      EXPECT_GE(p.x, r.min.x - 1e-3f);
      EXPECT_LE(p.x, r.max.x + 1e-3f);
      EXPECT_GE(p.y, r.min.y - 1e-3f);
      EXPECT_LE(p.y, r.max.y + 1e-3f);
    }
    if (c.method != FillMethod::Radial) {
      EXPECT_NEAR(area(tris), 5000 * c.amount, 0.5f) << int(c.method) << " " << c.origin;
    }
  }
  // A radial eighth from the top, clockwise: from the top middle to the top right corner.
  img.fillMethod = FillMethod::Radial;
  img.fillOrigin = 0;
  img.fillClockwise = true;
  img.setFillAmount(0.125f);
  const UIRect square{{0, 0}, {100, 100}};
  EXPECT_NEAR(area(fillTriangles(square, img)), 1250, 1);
  for (const Vec2& p : fillTriangles(square, img)) EXPECT_GE(p.x, 50 - 1e-3f) << "right of the top middle";
  img.setFillAmount(0.5f);
  EXPECT_NEAR(area(fillTriangles(square, img)), 5000, 1);
  img.fillClockwise = false;
  for (const Vec2& p : fillTriangles(square, img)) EXPECT_LE(p.x, 50 + 1e-3f) << "anticlockwise: the left half";
  img.fillMethod = FillMethod::Horizontal;
  img.fillOrigin = 1;
  img.setFillAmount(0.25f);
  for (const Vec2& p : fillTriangles(square, img)) EXPECT_GE(p.x, 75 - 1e-3f) << "from the right";
}

TEST(TextDecoding, Utf8CodePointsAndBadSequences) {
  struct Case {
    std::string text;
    std::vector<char32_t> points;
  };
  const Case cases[] = {
      {"Aß€", {U'A', U'ß', U'€'}},
      {"\xF0\x9F\x9A\x9A", {U'\U0001F69A'}},
      {"a\xC3", {U'a', U'\uFFFD'}},          // cut short
      {"\xE2\x28\xA1x", {U'\uFFFD', U'(', U'\uFFFD', U'x'}},  // a bad continuation
      {"\xFF", {U'\uFFFD'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    for (std::size_t i = 0; i < c.text.size();) got.push_back(nextCodePoint(c.text, i));
    EXPECT_EQ(got, c.points) << c.text;
  }
}

TEST(TextLayout, WrapsBetweenWordsToTheWidth) {
  FontAtlas font;
  ASSERT_EQ(font.load(findFont(QM_TEST_DATA_DIR, "DejaVuSans.ttf")), "");
  const float w = font.measure("collect every", 20);
  EXPECT_GT(w, font.measure("collect", 20));
  EXPECT_THAT(font.wrap("collect every bin", 20, w + 1), ::testing::ElementsAre("collect every", "bin"));
  EXPECT_THAT(font.wrap("one\ntwo", 20, 0), ::testing::ElementsAre("one", "two"));
  EXPECT_THAT(font.wrap("unbreakableword", 20, 5), ::testing::ElementsAre("unbreakableword"));
  EXPECT_NEAR(font.measure("ab", 40), 2 * font.measure("ab", 20), 1e-3f) << "scales with the size";
}

}  // namespace
}  // namespace qm
