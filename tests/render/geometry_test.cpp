// CPU geometry of the renderer: primitives face outward at their documented size,
// image fills cover the right share of their rectangle, roads and terrain follow
// their data, and UTF-8 text decodes safely.

#include "platform/core/value.h"
#include "platform/render/font.h"
#include "platform/render/mesh_data.h"
#include "platform/render/ui_geometry.h"
#include "platform/ui/image.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace qm {
namespace {

// Builds meshes, fill triangles, code points and font atlases from small inputs and compares them
// with values worked out by hand or with a second way of building the same thing. The glTF and
// font tests share one pattern: take a good file, damage one thing in memory, write it to a test
// directory, load it, and look for a piece of the error text. That text is therefore part of what
// is tested, and rewording a loader message can fail a case here. Random input comes from fixed
// seeds, so a failure repeats from run to run.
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
      {"wheel", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},    {"lowsphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"lowcylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    const auto m = primitiveMesh(c.name);
    ASSERT_TRUE(m) << c.name;
    // The lowest corner starts far above and the highest far below the sizes expected here, so the
    // first vertex replaces both. A mesh without vertices would keep these values and fail the
    // comparison.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m->vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    // The length of the difference puts all three axes under one tolerance. Comparing both corners
    // checks the position as well as the size: a unit box resting on y = 0 would fail.
    EXPECT_NEAR(glm::length(lo - c.min), 0, 1e-4f) << c.name;
    EXPECT_NEAR(glm::length(hi - c.max), 0, 1e-4f) << c.name;
    // Every triangle's winding agrees with its vertex normals (the flat ones face
    // away from the middle).
    for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      const MeshVertex& a = m->vertices[m->indices[i]];
      const MeshVertex& b = m->vertices[m->indices[i + 1]];
      const MeshVertex& d = m->vertices[m->indices[i + 2]];
      const Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
      // The cross product's length is twice the triangle's area. A triangle squeezed to a line or
      // a point has no direction to compare, so it is passed over.
      if (glm::length(n) < 1e-8f) continue;
      // The three normals are summed because on a curved surface they differ from corner to
      // corner, while the triangle has one direction. ASSERT ends the test at the first wrong
      // triangle instead of reporting a whole mesh of them.
      ASSERT_GT(glm::dot(n, a.normal + b.normal + d.normal), 0) << c.name << " triangle " << i / 3;
    }
  }
  const auto wedge = primitiveMesh("wedge");
  // The slope is the plane y = z, rising from y = -0.5 at z = -0.5 to y = 0.5 at z = 0.5. The
  // bounds above would also fit a full box, so this is what tells the two apart.
  for (const MeshVertex& v : wedge->vertices) EXPECT_LE(v.position.y, v.position.z + 1e-5f) << "under the slope";
  // A name that is not a primitive gives an empty result, which the caller can test for.
  EXPECT_FALSE(primitiveMesh("truck1_body"));
}

TEST(MeshGeometry, RoadsAndTerrainFollowTheirData) {
  // Three points give a left and a right vertex each, so 6 vertices. The two pieces between them
  // take two triangles each, so 2 * 2 * 3 = 12 indices.
  const MeshData road = roadMesh({{0, 0, 0}, {0, 1, 10}, {10, 1, 20}}, 4, false);
  ASSERT_EQ(road.vertices.size(), 6u);
  EXPECT_EQ(road.indices.size(), 12u);
  EXPECT_NEAR(road.vertices[0].position.x, -2, 1e-5f) << "left edge of a road heading +Z";
  EXPECT_NEAR(road.vertices[1].position.x, 2, 1e-5f);
  EXPECT_NEAR(road.vertices[0].position.y, 0.02f, 1e-6f) << "2 cm above the points";
  // The first piece runs from (0, 0, 0) to (0, 1, 10), so its length is sqrt(1 + 100), about
  // 10.05, and v reaches about 2.51 at width 4. The climb counts, not just the distance on the
  // ground.
  EXPECT_NEAR(road.vertices[2].uv.y, std::sqrt(101.0f) / 4, 1e-4f) << "v runs one per width along";
  EXPECT_EQ(roadMesh({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, 4, true).indices.size(), 18u) << "closed: one more piece";
  // One point has no direction and no piece to draw, so the result is empty rather than an error.
  EXPECT_TRUE(roadMesh({{1, 0, 1}}, 4, false).indices.empty());

  const MeshData t = terrainMesh(3, 2, 2, {0, 1, 2, 3, 4, 5}, {10, 0, 20});
  ASSERT_EQ(t.vertices.size(), 6u);
  // Heights run row by row, so vertex 5 is column 2 of row 1: x = 10 + 2 * 2, y = 0 + 5, z = 20 +
  // 1 * 2.
  EXPECT_EQ(t.vertices[5].position, Vec3(14, 5, 22));
  // A grid of 3 by 2 vertices has 2 by 1 cells, with two triangles to a cell.
  EXPECT_EQ(t.indices.size(), 12u);
  EXPECT_TRUE(terrainMesh(3, 2, 2, {0, 1}, {}).vertices.empty()) << "heights that do not fit the grid";
}

// A terrain drawn in parts: together they are the whole grid's triangles, vertex
// for vertex, and each part's sphere holds it.
TEST(MeshGeometry, TerrainPartsMakeUpTheWholeGrid) {
  struct Case {
    int columns, rows;
    std::size_t parts;
  };
  // Columns and rows count vertices, one more than the cells. kTerrainPartCells + 1 vertices just
  // fill one part, and one more column starts a second: 2 parts across by 2 along make 4. The last
  // case has 120 cells a side and expects 5 by 5 parts, which holds for a part size of 24 to 29
  // cells; another size needs a new count here.
  for (const Case& c : {Case{3, 2, 1}, Case{kTerrainPartCells + 1, kTerrainPartCells + 1, 1},
                        Case{kTerrainPartCells + 2, 2 * kTerrainPartCells + 1, 4}, Case{121, 121, 25}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    std::vector<float> heights;
    // Gives uneven whole heights from 0 to 12 (0, 2, 4, ... 12, 1, 3, ...) that are the same in
    // each run, so neighbouring triangles differ in slope.
    for (int i = 0; i < c.columns * c.rows; ++i) heights.push_back(static_cast<float>((i * 7919) % 13));
    const MeshData whole = terrainMesh(c.columns, c.rows, 8, heights, {-5, 1, 3});
    // Appends each triangle as its nine coordinates in index order. The order of the corners is
    // kept, so a part that started a triangle at another corner, or wound it the other way, would
    // not match.
    auto triangles = [](const MeshData& m, std::vector<std::array<float, 9>>& out) {
      for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        std::array<float, 9> t{};
        for (std::size_t k = 0; k < 3; ++k) {
          const MeshVertex& v = m.vertices[m.indices[i + k]];
          t[k * 3] = v.position.x, t[k * 3 + 1] = v.position.y, t[k * 3 + 2] = v.position.z;
        }
        out.push_back(t);
      }
    };
    std::vector<std::array<float, 9>> expected, got;
    triangles(whole, expected);
    const auto parts = terrainParts(c.columns, c.rows);
    EXPECT_EQ(parts.size(), c.parts);
    for (const auto& [x0, z0, x1, z1] : parts) {
      const MeshData part = terrainPart(c.columns, c.rows, 8, heights, {-5, 1, 3}, x0, z0, x1, z1);
      // Adds to the triangles of the parts before it; the comparison waits until all parts are in.
      triangles(part, got);
      ASSERT_GE(part.boundsRadius, 0);
      for (const MeshVertex& v : part.vertices) {
        EXPECT_LE(glm::distance(v.position, part.boundsCentre), part.boundsRadius + 1e-3f);
        // The same normal and texture coordinates as in the whole grid.
        const MeshVertex& w = whole.vertices[static_cast<std::size_t>(v.uv.y) * static_cast<std::size_t>(c.columns) +
                                             static_cast<std::size_t>(v.uv.x)];
        EXPECT_EQ(v.position, w.position);
        // Compared exactly, also on the border between two parts, where a differing normal would
        // show as a seam in the lighting.
        EXPECT_EQ(v.normal, w.normal);
      }
    }
    // Parts deliver their triangles in another order than the whole grid does, so both lists are
    // sorted first. Sorting keeps duplicates: a triangle drawn by two parts fails the comparison
    // just as a missing one does.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
  }
}

TEST(MeshGeometry, GltfFilesWithTheirNodeTransforms) {
  const std::filesystem::path root = QM_TEST_DATA_DIR;
  const MeshData m = loadGltfMesh(root / "models" / "triangle.gltf", root);
  ASSERT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  // The vertex is at x = 1 in the buffer and comes out at x = 2, so the node's transform has been
  // applied to the positions.
  EXPECT_EQ(m.vertices[1].position, Vec3(2, 0, 0)) << "moved by its node";
  // This file is JSON but not a model. The error has to name the file, so that whoever reads it
  // knows which one to look at.
  EXPECT_THAT([&] { loadGltfMesh(root / "scenes" / "GoldenRoad.json", root); },
              ::testing::ThrowsMessage<DataError>(::testing::HasSubstr("GoldenRoad.json")));
}

// The triangle of models/triangle.gltf: three float positions, then three 16-bit
// indices and two bytes of padding.
std::string triangleBytes() {
  const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const std::uint16_t indices[4] = {0, 1, 2, 0};
  std::string bytes(44, '\0');
  // The numbers are copied in the machine's own byte order. glTF buffers are little-endian, so the
  // bytes are right on a little-endian machine.
  std::memcpy(bytes.data(), positions, 36);
  std::memcpy(bytes.data() + 36, indices, 8);
  return bytes;
}

// A small content directory with the triangle's model under models/, changed by
// each case, and the triangle's bytes both inside (buffers/triangle.bin) and just
// outside it (secret.bin beside the directory), so that a reference outside finds a
// file that would read.
class GltfFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path top = test::freshDataDir();
    root = top / "content";
    std::filesystem::create_directories(root / "models");
    std::filesystem::create_directories(root / "buffers");
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before
    // anything loads them. The same holds for the other files written this way.
    std::ofstream(root / "buffers" / "triangle.bin", std::ios::binary) << triangleBytes();
    std::ofstream(top / "secret.bin", std::ios::binary) << triangleBytes();
    std::ofstream(top / "secret.png", std::ios::binary) << "not a picture";
    std::ifstream in(std::filesystem::path(QM_TEST_DATA_DIR) / "models" / "triangle.gltf");
    triangle = Value::parseJson(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Writes the triangle changed by `change` as models/m.gltf and loads it.
  MeshData load(const std::function<void(Value&)>& change) {
    Value doc = triangle;
    change(doc);
    const std::filesystem::path file = root / "models" / "m.gltf";
    // Replaces the file of the case before. It sits in models/, and relative references in the
    // document start from there.
    std::ofstream(file) << doc.toJson();
    return loadGltfMesh(file, root);
  }
  std::filesystem::path root;
  Value triangle;
};

// Finds a member for changing in place. A missing key throws std::out_of_range rather than adding
// the member, so a misspelt key in a case fails the test instead of leaving the model unchanged:
// the cases expect a DataError.
Value& member(Value& v, std::string_view key) {
  for (auto& [k, x] : v.asObject()) {
    if (k == key) return x;
  }
  throw std::out_of_range(std::string(key));
}
Value& at(Value& doc, const char* list, std::size_t i) { return member(doc, list).asArray().at(i); }

// One change to the good triangle and a piece of the message it must lead to. Both glTF error
// tests use it.
struct BadModel {
  const char* name;
  std::function<void(Value&)> change;
  const char* says;
};

// Every index is checked, the nodes must form trees, and the data read must lie
// inside its buffer: a bad model is an error naming what is wrong, never a crash
// or an endless descent.
TEST_F(GltfFiles, BadIndicesCyclesAndRangesAreErrors) {
  // The sizes follow the layout in triangleBytes. Four vertices need 48 bytes where the positions
  // have 36. A count of 2^62 times 12 bytes is a multiple of 2^64, so a plain 64-bit product would
  // wrap to 0 and seem to fit. Three indices from offset 4 end at byte 10, past the 8 that are
  // there. A view of 9 bytes starting at byte 36 ends at 45 in a buffer of 44.
  const BadModel cases[] = {
      {"a buffer view far past the list", [](Value& d) { at(d, "accessors", 0).set("bufferView", 100000000); },
       "accessor 0 names buffer view 100000000, which is not there"},
      {"a buffer that is not there", [](Value& d) { at(d, "bufferViews", 0).set("buffer", 3); }, "buffer 3"},
      {"a node that is its own child", [](Value& d) { at(d, "nodes", 0).set("children", Value::Array{Value(0)}); },
       "node 0 is among its own children"},
      {"two nodes in a loop",
       [](Value& d) {
         at(d, "nodes", 0).set("children", Value::Array{Value(1)});
         // The pushed node becomes number 1, the one that node 0 already names as its child, which
         // closes the loop 0, 1, 0.
         member(d, "nodes").push(Value::Object{{"children", Value::Array{Value(0)}}});
       },
       "node 0 is among its own children"},
      {"a node with two parents",
       [](Value& d) {
         // Listing the same child twice is enough to reach it twice. There is no loop here, so a
         // check for loops alone would let it through.
         at(d, "nodes", 0).set("children", Value::Array{Value(1), Value(1)});
         member(d, "nodes").push(Value::Object{});
       },
       "node 1 is reached twice"},
      {"a scene root that is not there", [](Value& d) { at(d, "scenes", 0).set("nodes", Value::Array{Value(7)}); },
       "node 7 is not there"},
      {"a child that is not there", [](Value& d) { at(d, "nodes", 0).set("children", Value::Array{Value(-2)}); },
       "node -2 is not there"},
      {"a mesh that is not there", [](Value& d) { at(d, "nodes", 0).set("mesh", 4); }, "mesh 4"},
      {"one vertex more than the view holds", [](Value& d) { at(d, "accessors", 0).set("count", 4); },
       "accessor 0 reaches past the end of its buffer view"},
      {"a count that overflows the size", [](Value& d) { at(d, "accessors", 0).set("count", std::int64_t{1} << 62); },
       "accessor 0 reaches past the end of its buffer view"},
      {"an offset past the view", [](Value& d) { at(d, "accessors", 1).set("byteOffset", 4); },
       "accessor 1 reaches past the end of its buffer view"},
      {"a view past its buffer", [](Value& d) { at(d, "bufferViews", 1).set("byteLength", 9); }, "buffer view 1"},
      {"indices of signed bytes", [](Value& d) { at(d, "accessors", 1).set("componentType", 5120); },
       "holds no triangles"},
  };
  for (const BadModel& c : cases) {
    SCOPED_TRACE(c.name);
    // The exception's type is checked along with its text, so an error of another kind from deeper
    // down does not pass.
    EXPECT_THAT([&] { load(c.change); }, ::testing::ThrowsMessage<DataError>(::testing::HasSubstr(c.says)));
  }
}

// Buffers and images are read from inside the content directory only (data: URIs
// as they are); a reference outside refuses the whole model, even one the loader
// would take without its image.
TEST_F(GltfFiles, FilesOutsideTheContentDirectoryAreRefused) {
  // Makes a change that points the first buffer at the given place. The pointer is kept, not the
  // text, which is fine for the string literals passed below.
  const auto buffer = [](const char* uri) {
    return [uri](Value& d) { at(d, "buffers", 0).set("uri", uri); };
  };
  const auto image = [](const char* uri) {
    return [uri](Value& d) { d.set("images", Value::Array{Value(Value::Object{{"uri", Value(uri)}})}); };
  };
  // From models/, two steps up lead out of the content directory to the files beside it. "%2e" and
  // "%2E" both stand for a dot, so the second case is "../../secret.bin" once unescaped. The third
  // goes through a folder inside first: models/../buffers/../../secret.bin ends at the same file.
  const BadModel refused[] = {
      {"a buffer beside the directory", buffer("../../secret.bin"), "outside the content directory"},
      {"a buffer by an escaped name", buffer("%2e%2e/%2E%2E/secret.bin"), "outside the content directory"},
      {"a buffer by a long way round", buffer("../buffers/../../secret.bin"), "outside the content directory"},
      {"an image beside the directory", image("../../secret.png"), "outside the content directory"},
  };
  for (const BadModel& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT([&] { load(c.change); }, ::testing::ThrowsMessage<DataError>(::testing::HasSubstr(c.says)));
  }
  struct Good {
    const char* name;
    std::function<void(Value&)> change;
  };
  // These show that the refusals above are not too broad: the unchanged model carries its buffer
  // in itself, and a path may use ".." as long as it ends inside the directory.
  const Good taken[] = {
      {"an embedded buffer", [](Value&) {}},
      {"a buffer in another folder inside", buffer("../buffers/triangle.bin")},
  };
  for (const Good& c : taken) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(c.change).vertices.size(), 3u);
  }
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
    // Holds for all methods: no corner may stick out of the rectangle. With nothing filled the
    // list may be empty, and the loop then has nothing to check.
    for (const Vec2& p : tris) {
      EXPECT_GE(p.x, r.min.x - 1e-3f);
      EXPECT_LE(p.x, r.max.x + 1e-3f);
      EXPECT_GE(p.y, r.min.y - 1e-3f);
      EXPECT_LE(p.y, r.max.y + 1e-3f);
    }
    // A radial fill covers a share of the turn, which in general is not the same share of the
    // area, so its area is checked below on a square at amounts where the two agree.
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
  // The piece is a right triangle between the centre, the top middle and the corner, with two
  // sides of 50: 50 * 50 / 2 = 1250, an eighth of 10000.
  EXPECT_NEAR(area(fillTriangles(square, img)), 1250, 1);
  for (const Vec2& p : fillTriangles(square, img)) EXPECT_GE(p.x, 50 - 1e-3f) << "right of the top middle";
  img.setFillAmount(0.5f);
  EXPECT_NEAR(area(fillTriangles(square, img)), 5000, 1);
  // The area would be 5000 in either direction, so the side on which the corners lie is what shows
  // the direction.
  img.fillClockwise = false;
  for (const Vec2& p : fillTriangles(square, img)) EXPECT_LE(p.x, 50 + 1e-3f) << "anticlockwise: the left half";
  img.fillMethod = FillMethod::Horizontal;
  img.fillOrigin = 1;
  img.setFillAmount(0.25f);
  // A quarter of 100 from the right edge leaves x from 75 to 100.
  for (const Vec2& p : fillTriangles(square, img)) EXPECT_GE(p.x, 75 - 1e-3f) << "from the right";
}

TEST(TextDecoding, Utf8CodePointsAndBadSequences) {
  struct Case {
    std::string text;
    std::vector<char32_t> points;
  };
  // The four-byte case carries the bits 0x1F, 0x1A and 0x1A after its first byte: 0x1F000 + 0x680
  // + 0x1A = 0x1F69A. In the bad continuation, 0xE2 promises two more bytes but 0x28 is not one of
  // them. Just the 0xE2 is replaced and reading resumes at 0x28, so the "(" is not lost; 0xA1 then
  // stands alone and is replaced too.
  const Case cases[] = {
      {"Aß€", {U'A', U'ß', U'€'}},
      {"\xF0\x9F\x9A\x9A", {U'\U0001F69A'}},
      {"a\xC3", {U'a', U'\uFFFD'}},          // cut short
      {"\xE2\x28\xA1x", {U'\uFFFD', U'(', U'\uFFFD', U'x'}},  // a bad continuation
      {"\xFF", {U'\uFFFD'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    // nextCodePoint moves i past what it has read. It must advance by at least one byte even on
    // bad input, or this loop would not end.
    for (std::size_t i = 0; i < c.text.size();) got.push_back(nextCodePoint(c.text, i));
    EXPECT_EQ(got, c.points) << c.text;
  }
}

TEST(TextLayout, WrapsBetweenWordsToTheWidth) {
  FontAtlas font;
  // load returns the reason for a failure, and an empty string means success. The measurements
  // below need a loaded font, hence ASSERT.
  ASSERT_EQ(font.load(findFont(QM_TEST_DATA_DIR, "DejaVuSans.ttf")), "");
  const float w = font.measure("collect every", 20);
  EXPECT_GT(w, font.measure("collect", 20));
  // The spare 1 keeps rounding from pushing "every" to the next line, and is too little for a
  // further space and "bin". The space at the break belongs to neither line.
  EXPECT_THAT(font.wrap("collect every bin", 20, w + 1), ::testing::ElementsAre("collect every", "bin"));
  EXPECT_THAT(font.wrap("one\ntwo", 20, 0), ::testing::ElementsAre("one", "two"));
  // A word wider than the line stays whole and overflows, with no empty line before it.
  EXPECT_THAT(font.wrap("unbreakableword", 20, 5), ::testing::ElementsAre("unbreakableword"));
  EXPECT_NEAR(font.measure("ab", 40), 2 * font.measure("ab", 20), 1e-3f) << "scales with the size";
}

// The shipped font's bytes, and its tables' places by tag.
std::string shippedFont() {
  std::ifstream in(findFont(QM_TEST_DATA_DIR, "DejaVuSans.ttf"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Reads a number of up to four bytes, highest first, as TrueType stores them: 01 02 gives 1 * 256
// + 2 = 258. The cast to unsigned char matters where char is signed, since 0xFF would otherwise
// become -1 and set all the higher bits.
std::uint32_t bigEndian(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}
// The reverse of bigEndian: fills from the last byte backwards, taking the low 8 bits each time.
// Bits that do not fit in the given bytes are dropped.
void putBigEndian(std::string& b, std::size_t at, int bytes, std::uint32_t v) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xff);
}
// A TrueType file has its table count at byte 4, then from byte 12 one 16-byte record per table:
// the tag, a checksum, the offset from the start of the file (at + 8) and the length (at + 12).
std::size_t tableAt(const std::string& font, const char* tag) {
  const std::uint32_t count = bigEndian(font, 4, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * std::size_t{i};
    if (font.compare(record, 4, tag) == 0) return bigEndian(font, record + 8, 4);
  }
  ADD_FAILURE() << "no table " << tag;
  return 0;
}

std::string loadFontBytes(const std::string& bytes) {
  const std::filesystem::path file = test::freshDataDir() / "font.ttf";
  std::ofstream(file, std::ios::binary) << bytes;
  FontAtlas font;
  const std::string error = font.load(file);
  // The two ways of asking whether the load worked must agree, for refused fonts as well as good
  // ones.
  EXPECT_EQ(font.loaded(), error.empty());
  return error;
}

// A damaged font is refused with a reason before the loader reads it (which trusts
// every offset in the file), as an empty file is: random bytes, a cut file, and
// fields that would send the loader out of its tables or into an assertion.
TEST(TextLayout, ADamagedFontIsRefusedBeforeItIsRead) {
  const std::string good = shippedFont();
  // The cuts below must really shorten the file, the longest of them to 20,000 bytes.
  ASSERT_GT(good.size(), 100000u);
  // The undamaged font has to load by the same route, or the refusals below would prove nothing
  // about the damage.
  ASSERT_EQ(loadFontBytes(good), "");
  std::mt19937 random(17);
  std::string noise(100000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string behindAHeader = noise;
  // The length is given because the text contains zero bytes, at the first of which a plain
  // literal would end. With these four bytes in front, the noise gets past the check of the file's
  // type and reaches the checks of the table directory.
  behindAHeader.replace(0, 4, std::string("\0\1\0\0", 4));
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    const char* says;
  };
  // The short cuts are chosen by the header's layout: 11 bytes is one less than the 12-byte
  // header, and 40 falls inside the second directory record, which runs from byte 28 to 44.
  const Case cases[] = {
      {"nothing", [] { return std::string(); }, "not a TrueType font"},
      {"100 kB of random bytes", [&] { return noise; }, "not a TrueType font"},
      {"random bytes behind a font's first bytes", [&] { return behindAHeader; }, "past the end"},
      {"cut to 20,000 bytes", [&] { return good.substr(0, 20000); }, "past the end of the file"},
      {"cut inside its table directory", [&] { return good.substr(0, 40); }, "table directory"},
      {"cut to 11 bytes", [&] { return good.substr(0, 11); }, "too short"},
      {"a character map of a format the loader cannot read",
       [&] {
         std::string b = good;
         const std::size_t cmap = tableAt(b, "cmap");
         // The cmap table holds its number of subtables at + 2 and 8-byte records from + 4, each
         // with an offset at its own + 4, counted from the start of cmap. A subtable begins with
         // its format. All of them are changed, so it does not matter which one the loader would
         // pick.
         for (std::uint32_t i = 0; i < bigEndian(b, cmap + 2, 2); ++i)
           putBigEndian(b, cmap + bigEndian(b, cmap + 4 + 8 * i + 4, 4), 2, 2);
         return b;
       },
       "format 2"},
      {"glyphs placed past the end of their table",
       [&] {
         std::string b = good;
         for (std::uint32_t i = 0; i < bigEndian(b, 4, 2); ++i) {
           // Changes the length in the directory record, not the offset. The glyph data stays
           // where it was, but glyphs beyond the first 1000 bytes now lie outside their table.
           if (b.compare(12 + 16 * i, 4, "glyf") == 0) putBigEndian(b, 12 + 16 * i + 12, 4, 1000);
         }
         return b;
       },
       "past the end of its table"},
      {"no long horizontal metrics",
       [&] {
         std::string b = good;
         // The last field of hhea is the number of full entries in the horizontal metrics table.
         // Glyphs past that number reuse the last entry's width, so at least one is needed.
         putBigEndian(b, tableAt(b, "hhea") + 34, 2, 0);
         return b;
       },
       "no horizontal metrics"},
      {"a descent above the ascent",
       [&] {
         std::string b = good;
         // The descent follows the ascent in hhea and is normally negative. 0x7fff is 32767, the
         // largest value a signed 16-bit field can hold.
         putBigEndian(b, tableAt(b, "hhea") + 6, 2, 0x7fff);
         return b;
       },
       "ascent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(loadFontBytes(c.bytes()), ::testing::HasSubstr(c.says));
  }
}

// Bytes changed at random anywhere in the font either load or are refused; none
// may crash the loader (the sanitizer build checks every read).
TEST(TextLayout, AFontWithBytesChangedAtRandomLoadsOrIsRefused) {
  const std::string good = shippedFont();
  std::mt19937 random(5);
  int refused = 0;
  for (int round = 0; round < 40; ++round) {
    std::string b = good;
    // Most rounds hit the tables the loader reads first; some anywhere.
    const std::size_t span = round % 4 == 0 ? b.size() : std::min<std::size_t>(b.size(), 4096);
    // The value on the right is drawn before the position on the left, an order C++17 fixes for
    // assignments. Drawing them the other way round would give different fonts for the same seed.
    for (int k = 0; k < 8; ++k) b[random() % span] = static_cast<char>(random());
    if (!loadFontBytes(b).empty()) ++refused;
  }
  // Both outcomes happen: the changes reach what the check looks at, and a change
  // the loader copes with does not refuse the font.
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 40);
}

}  // namespace
}  // namespace qm
