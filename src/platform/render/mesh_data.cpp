/*
 * Builds triangle meshes in memory from named primitives, road centre lines, height grids and glTF
 * files. The primitives go through Builder, directly or by way of lathe(), which turns a profile
 * about Y; roads and terrain append their vertices and indices themselves. loadGltfMesh walks a
 * scene's nodes and bakes their transforms into one mesh. Generated triangles run
 * counter-clockwise seen from the side their normals face, and computeRadius() comes after the
 * last change to the vertices. Bad road or terrain input yields an empty mesh, an unknown
 * primitive name no mesh, and a bad model file a DataError.
 */
#include "platform/render/mesh_data.h"

#include "platform/core/math.h"
#include "platform/core/value.h"
#include "platform/save/save_file.h"

#include <tiny_gltf.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace qm {

namespace {

constexpr int kSides = 24;

// Collects vertices and indices for the generators. quad() and flatTri() share no vertices between
// faces, since a vertex has one normal and a shared corner would blur a hard edge.
class Builder {
 public:
  MeshData m;
  std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
  }
  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
  // A flat quad a b c d (counter-clockwise seen from the normal side).
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    // Corners a, b and d must not lie on one line, or normalize would divide by zero. For the +X
    // face of box(), b - a = (0, 0, -1) and d - a = (0, 1, 0), whose cross product is (1, 0, 0).
    const Vec3 n = glm::normalize(glm::cross(b - a, d - a));
    const auto i0 = vertex(a, n, {0, 0});
    const auto i1 = vertex(b, n, {1, 0});
    const auto i2 = vertex(c, n, {1, 1});
    const auto i3 = vertex(d, n, {0, 1});
    tri(i0, i1, i2);
    tri(i0, i2, i3);
  }
  void flatTri(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    tri(vertex(a, n, {0, 0}), vertex(b, n, {1, 0}), vertex(c, n, {0.5f, 1}));
  }
};

MeshData box() {
  Builder b;
  const float h = 0.5f;
  // +X, -X, +Y, -Y, +Z, -Z
  b.quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});
  b.quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});
  b.quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});
  b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});
  b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});
  b.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});
  return b.m;
}

MeshData plane() {
  Builder b;
  b.quad({-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f});
  return b.m;
}

MeshData wedge() {
  Builder b;
  const float h = 0.5f;
  // The slope rises from (y -0.5, z -0.5) to (y 0.5, z 0.5).
  b.quad({h, -h, -h}, {-h, -h, -h}, {-h, h, h}, {h, h, h});
  b.quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // back wall at +Z
  b.quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // bottom
  b.flatTri({h, -h, -h}, {h, h, h}, {h, -h, h});
  b.flatTri({-h, -h, -h}, {-h, -h, h}, {-h, h, h});
  return b.m;
}

// A solid of revolution about Y from a profile of (radius, y) points, bottom to top,
// with smooth sides and flat caps where the profile ends off the axis, in `sides`
// steps round.
MeshData lathe(const std::vector<Vec2>& profile, bool smooth, int sides = kSides) {
  Builder b;
  const int rings = static_cast<int>(profile.size());
  // Each profile segment gets its own two rings, so neighbouring segments can differ in normal. A
  // cylinder has one segment: 25 columns of 2 vertices, plus two caps of 26, make 102 vertices and
  // 96 triangles.
  for (int s = 0; s < rings - 1; ++s) {
    const Vec2 p0 = profile[static_cast<std::size_t>(s)], p1 = profile[static_cast<std::size_t>(s + 1)];
    const Vec2 edge = p1 - p0;
    // A quarter turn of the edge, outward because the profile runs bottom to top: the cylinder's
    // edge (0, 1) gives (1, 0), the cone's (-0.5, 1) about (0.89, 0.45). A zero-length edge, as
    // where the halves of sphere() meet without a gap, has no usable n2; smooth mode does not read
    // it.
    const Vec2 n2 = glm::normalize(Vec2(edge.y, -edge.x));  // outward in (r, y)
    const std::uint32_t base = static_cast<std::uint32_t>(b.m.vertices.size());
    // Goes one column past the last step: the final column repeats the first position with u = 1,
    // so that the texture does not run backwards across the seam.
    for (int i = 0; i <= sides; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / sides;
      const float c = std::cos(a), sn = std::sin(a);
      auto normalAt = [&](Vec2 p) {
        if (!smooth) return Vec3(n2.x * c, n2.y, n2.x * sn);
        // Smooth takes the direction from the origin, which is exact for a sphere centred there;
        // sphere() replaces it for a capsule.
        const float len = std::sqrt(p.x * p.x + p.y * p.y);
        return len > 0 ? Vec3(p.x * c / len, p.y / len, p.x * sn / len) : Vec3(0, p.y > 0 ? 1 : -1, 0);
      };
      const float u = static_cast<float>(i) / sides;
      b.vertex({p0.x * c, p0.y, p0.x * sn}, normalAt(p0), {u, static_cast<float>(s) / (rings - 1)});
      b.vertex({p1.x * c, p1.y, p1.x * sn}, normalAt(p1), {u, static_cast<float>(s + 1) / (rings - 1)});
    }
    for (int i = 0; i < sides; ++i) {
      const std::uint32_t a = base + static_cast<std::uint32_t>(2 * i);
      b.tri(a, a + 1, a + 3);
      b.tri(a, a + 3, a + 2);
    }
  }
  auto cap = [&](Vec2 p, bool top) {
    if (p.x <= 0) return;
    const Vec3 n(0, top ? 1.0f : -1.0f, 0);
    const std::uint32_t centre = b.vertex({0, p.y, 0}, n, {0.5f, 0.5f});
    const std::uint32_t first = static_cast<std::uint32_t>(b.m.vertices.size());
    for (int i = 0; i <= sides; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / sides;
      b.vertex({p.x * std::cos(a), p.y, p.x * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < sides; ++i) {
      const std::uint32_t a = first + static_cast<std::uint32_t>(i);
      // Angles grow from +X towards +Z, which is clockwise seen from above, so the top cap swaps
      // the two rim vertices to face up.
      if (top) {
        b.tri(centre, a + 1, a);
      } else {
        b.tri(centre, a, a + 1);
      }
    }
  };
  cap(profile.front(), false);
  cap(profile.back(), true);
  return b.m;
}

// The profile is two quarter arcs of steps + 1 points each. With 8 steps and 24 sides that makes
// 17 segments of 50 vertices, 850 in all; with 3 and 12 it makes 7 of 26, 182 in all. The segment
// between the arcs becomes the capsule's straight side.
MeshData sphere(float radius, float halfGap, int steps = 8, int sides = kSides) {
  // Half-gap > 0 splits the sphere and moves the halves apart (a capsule).
  std::vector<Vec2> profile;
  for (int i = 0; i <= steps; ++i) {
    const float a = -kPi / 2 + kPi / 2 * static_cast<float>(i) / steps;
    profile.emplace_back(radius * std::cos(a), radius * std::sin(a) - halfGap);
  }
  for (int i = 0; i <= steps; ++i) {
    const float a = kPi / 2 * static_cast<float>(i) / steps;
    profile.emplace_back(radius * std::cos(a), radius * std::sin(a) + halfGap);
  }
  // The cosine of a rounded quarter turn is not exactly 0, and a tiny positive radius would make
  // lathe() add a cap at the pole.
  profile.front().x = 0;
  profile.back().x = 0;
  MeshData m = lathe(profile, true, sides);
  if (halfGap > 0) {
    // Smooth normals of a capsule point from the nearer end's centre.
    for (MeshVertex& v : m.vertices) {
      // The nearest point on the axis between the two centres. With halfGap 0.5, vertex (0.5, 0.5,
      // 0) gives c = (0, 0.5, 0) and normal (1, 0, 0), where lathe() had set about (0.71, 0.71,
      // 0).
      const Vec3 c(0, std::clamp(v.position.y, -halfGap, halfGap), 0);
      const Vec3 d = v.position - c;
      if (glm::length(d) > 1e-5f) v.normal = glm::normalize(d);
    }
  }
  return m;
}

MeshData ring() {
  Builder b;
  const float outer = 0.5f, inner = 0.4f;
  for (int i = 0; i <= kSides * 2; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / (kSides * 2);
    const float c = std::cos(a), s = std::sin(a);
    const float u = static_cast<float>(i) / (kSides * 2);
    b.vertex({outer * c, 0, outer * s}, {0, 1, 0}, {u, 0});
    b.vertex({inner * c, 0, inner * s}, {0, 1, 0}, {u, 1});
  }
  for (int i = 0; i < kSides * 2; ++i) {
    const std::uint32_t a = static_cast<std::uint32_t>(2 * i);
    b.tri(a, a + 1, a + 3);
    b.tri(a, a + 3, a + 2);
  }
  return b.m;
}

}  // namespace

// Measures from the mesh's own origin, not from its middle: the unit box gives about 0.87, an
// empty mesh 0. Call it again whenever positions change.
void MeshData::computeRadius() {
  radius = 0;
  for (const MeshVertex& v : vertices) radius = std::max(radius, glm::length(v.position));
}

// The list must name exactly the branches of primitiveMesh(), or a name accepted here could yield
// no mesh there.
bool isPrimitiveName(std::string_view name) {
  static constexpr std::string_view kNames[] = {"box",     "cylinder", "lowcylinder", "sphere", "lowsphere",
                                                "capsule", "plane",    "wedge",       "cone",   "ring",
                                                "wheel"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

std::optional<MeshData> primitiveMesh(std::string_view name) {
  MeshData m;
  if (name == "box") {
    m = box();
  } else if (name == "plane") {
    m = plane();
  } else if (name == "wedge") {
    m = wedge();
  } else if (name == "cylinder" || name == "wheel") {
    m = lathe({{0.5f, -0.5f}, {0.5f, 0.5f}}, false);
    if (name == "wheel") {
      // Axis along X: turn Y into X.
      for (MeshVertex& v : m.vertices) {
        // A quarter turn about Z, not a mirror, so the winding stays right: the top cap at y = 0.5
        // ends at x = 0.5.
        v.position = {v.position.y, -v.position.x, v.position.z};
        v.normal = {v.normal.y, -v.normal.x, v.normal.z};
      }
    }
  } else if (name == "lowcylinder") {
    // Half the sides, for the many poles, posts and trunks.
    m = lathe({{0.5f, -0.5f}, {0.5f, 0.5f}}, false, kSides / 2);
  } else if (name == "cone") {
    // The tip's ring has radius 0, so one of each pair of side triangles has no area, and cap()
    // skips the top.
    m = lathe({{0.5f, -0.5f}, {0.0f, 0.5f}}, false);
  } else if (name == "sphere") {
    m = sphere(0.5f, 0);
  } else if (name == "lowsphere") {
    // A tenth of the sphere's vertices, for the many crowns of trees and heaps.
    m = sphere(0.5f, 0, 3, 12);
  } else if (name == "capsule") {
    m = sphere(0.5f, 0.5f);
  } else if (name == "ring") {
    m = ring();
  } else {
    return std::nullopt;
  }
  m.computeRadius();
  return m;
}

MeshData roadMesh(const std::vector<Vec3>& points, float width, bool closed, float lift) {
  MeshData m;
  const std::size_t n = points.size();
  // Written as !(width > 0) so that a NaN width is turned away too; v below divides by the width.
  if (n < 2 || !(width > 0)) return m;
  const float half = width / 2;
  float along = 0;
  // A closed road repeats its first point as a last pair of vertices, because v there must go on
  // growing, not return to 0.
  const std::size_t count = closed ? n + 1 : n;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = k % n;
    const Vec3 p = points[i];
    // Direction: across the neighbouring points (flattened).
    const Vec3 prev = closed ? points[(i + n - 1) % n] : points[k > 0 ? k - 1 : 0];
    const Vec3 next = closed ? points[(i + 1) % n] : points[std::min(k + 1, n - 1)];
    Vec3 dir = next - prev;
    dir.y = 0;
    // The neighbours may coincide or lie straight above each other; a fixed level direction then
    // serves, as normalize must not get a zero vector.
    if (glm::length(dir) < 1e-6f) dir = {0, 0, 1};
    dir = glm::normalize(dir);
    const Vec3 right(dir.z, 0, -dir.x);
    // At the closing step k = n, i is back at 0 and (k - 1) % n is the last point, which adds the
    // closing segment. Slopes count at full length, as heights are not flattened here.
    if (k > 0) along += glm::length(p - points[(k - 1) % n]);
    // The texture repeats once per road width of length: at width 4, points 10 apart get v = 0,
    // 2.5, 5.
    const float v = along / width;
    const Vec3 up(0, lift, 0);
    m.vertices.push_back({p - right * half + up, {0, 1, 0}, {0, v}});
    m.vertices.push_back({p + right * half + up, {0, 1, 0}, {1, v}});
  }
  for (std::size_t k = 0; k + 1 < count; ++k) {
    const auto a = static_cast<std::uint32_t>(2 * k);
    m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
  m.computeRadius();
  return m;
}

MeshData terrainMesh(int columns, int rows, float spacing, const std::vector<float>& heights, Vec3 origin) {
  // The whole grid as one part. The boundsRadius measured there is then replaced by -1, also for
  // an empty mesh, while boundsCentre stays as computed.
  MeshData m = terrainPart(columns, rows, spacing, heights, origin, 0, 0, columns - 1, rows - 1);
  m.boundsRadius = -1;
  return m;
}

MeshData terrainPart(int columns, int rows, float spacing, const std::vector<float>& heights, Vec3 origin, int x0,
                     int z0, int x1, int z1) {
  MeshData m;
  // columns and rows count points, not cells, and heights must hold exactly one value for each
  // point. The product is taken in size_t, since it could overflow an int.
  if (columns < 2 || rows < 2 || heights.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
    return m;
  // x0 comes first because x1 is clamped against it; a reversed or one-point range ends up with x1
  // == x0, meaning no cells.
  x0 = std::clamp(x0, 0, columns - 1), x1 = std::clamp(x1, x0, columns - 1);
  z0 = std::clamp(z0, 0, rows - 1), z1 = std::clamp(z1, z0, rows - 1);
  if (x1 == x0 || z1 == z0) return m;
  // Reads the whole grid, not just this part, so two parts give the same normal at the points they
  // share. Rows run along x: with 5 columns, x = 2, z = 3 is element 17.
  auto h = [&](int x, int z) {
    x = std::clamp(x, 0, columns - 1);
    z = std::clamp(z, 0, rows - 1);
    return heights[static_cast<std::size_t>(z * columns + x)];
  };
  Vec3 lo(1e30f), hi(-1e30f);
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      // The slope comes from the neighbours on both sides. At spacing 1, ground rising 1 per step
      // in x gives (-2, 2, 0), normalised to about (-0.71, 0.71, 0), leaning away from the rise.
      const Vec3 n = glm::normalize(Vec3(h(x - 1, z) - h(x + 1, z), 2 * spacing, h(x, z - 1) - h(x, z + 1)));
      const Vec3 p = origin + Vec3(static_cast<float>(x) * spacing, h(x, z), static_cast<float>(z) * spacing);
      m.vertices.push_back({p, n, {static_cast<float>(x), static_cast<float>(z)}});
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  const auto across = static_cast<std::uint32_t>(x1 - x0 + 1);
  // Here x and z count from the part's corner. With 5 vertices in a row, the first cell is the
  // triangles 0 5 1 and 1 5 6.
  for (int z = 0; z < z1 - z0; ++z) {
    for (int x = 0; x < x1 - x0; ++x) {
      const auto a = static_cast<std::uint32_t>(z) * across + static_cast<std::uint32_t>(x);
      m.indices.insert(m.indices.end(), {a, a + across, a + 1, a + 1, a + across, a + across + 1});
    }
  }
  // `radius` is measured from the origin and so grows with the part's distance from it;
  // boundsRadius runs from the middle of the part's box to its farthest vertex.
  m.computeRadius();
  m.boundsCentre = (lo + hi) * 0.5f;
  m.boundsRadius = 0;
  for (const MeshVertex& v : m.vertices) m.boundsRadius = std::max(m.boundsRadius, glm::length(v.position - m.boundsCentre));
  return m;
}

std::vector<std::array<int, 4>> terrainParts(int columns, int rows) {
  std::vector<std::array<int, 4>> out;
  // Neighbouring parts share their edge points, so no gap opens between them. If kTerrainPartCells
  // were 32, 70 columns would give the x ranges 0-32, 32-64 and 64-69; with 65 columns the last
  // would end at 64, since x + 1 < columns keeps out a part without cells.
  for (int z = 0; z + 1 < rows; z += kTerrainPartCells) {
    for (int x = 0; x + 1 < columns; x += kTerrainPartCells)
      out.push_back({x, z, std::min(x + kTerrainPartCells, columns - 1), std::min(z + kTerrainPartCells, rows - 1)});
  }
  return out;
}

namespace {

// The largest file a model may read (itself, a buffer or an image).
constexpr std::size_t kMostModelFileBytes = std::size_t{512} << 20;

// Whether `p` lies inside `root`, by their names (as mesh paths are checked).
bool within(const std::filesystem::path& p, const std::filesystem::path& root) {
  // Both paths are made absolute and normalised first, so "models/../../x" is judged by where it
  // ends up. The result starts with ".." when p lies outside, and is "." for the root itself.
  const std::filesystem::path rel = std::filesystem::absolute(p).lexically_normal().lexically_relative(
      std::filesystem::absolute(root).lexically_normal());
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// The loader's file access: only regular files inside the content directory are
// read, names are taken as written (no expansion of any kind), nothing is written.
// A refused name is noted so that the whole model is refused with it.
struct ModelFiles {
  std::filesystem::path root;
  std::string refused;

  bool allowed(const std::string& name) {
    if (within(name, root)) return true;
    if (refused.empty()) refused = name;
    return false;
  }
  static bool exists(const std::string& name, void* self) {
    if (!static_cast<ModelFiles*>(self)->allowed(name)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
  }
  static std::string expand(const std::string& name, void*) { return name; }
  static bool read(std::vector<unsigned char>* out, std::string* err, const std::string& name, void* self) {
    if (!static_cast<ModelFiles*>(self)->allowed(name)) {
      if (err) *err += name + " is outside the content directory\n";
      return false;
    }
    try {
      *out = readWholeFile(name, kMostModelFileBytes);
      return true;
    } catch (const std::exception& e) {
      // A callback reports through its return value and `err`, so an exception from
      // readWholeFile() ends here and the loader decides whether to go on.
      if (err) *err += std::string(e.what()) + "\n";
      return false;
    }
  }
  static bool write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "models are not written\n";
    return false;
  }
};

}  // namespace

MeshData loadGltfMesh(const std::filesystem::path& file, const std::filesystem::path& root) {
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  ModelFiles files{root, {}};
  loader.SetFsCallbacks({&ModelFiles::exists, &ModelFiles::expand, &ModelFiles::read, &ModelFiles::write, &files});
  std::string err, warn;
  const std::string path = file.string();
  const bool binary = file.extension() == ".glb";
  const bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, path)
                         : loader.LoadASCIIFromFile(&model, &err, &warn, path);
  // A buffer or image outside the content directory refuses the model, even when
  // the loader would carry on without the image.
  if (!files.refused.empty())
    throw DataError(path + ": refers to " + files.refused + ", which is outside the content directory");
  if (!ok) throw DataError(path + ": not a readable glTF file: " + (err.empty() ? "unknown error" : err));
  auto fail = [&](const std::string& what) { throw DataError(path + ": " + what); };
  auto in = [](int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; };
  MeshData out;
  // The accessor's data, or nullptr when it is not of `wantType` and one of
  // `wantComponents` (or has no buffer view). Indices and ranges that do not fit
  // the file are errors.
  auto accessorData = [&](int index, int wantType, std::initializer_list<int> wantComponents, std::size_t& count,
                          std::size_t& stride) -> const unsigned char* {
    if (!in(index, model.accessors.size())) fail("accessor " + std::to_string(index) + " is not there");
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    if (a.type != wantType || a.bufferView < 0) return nullptr;
    if (std::find(wantComponents.begin(), wantComponents.end(), a.componentType) == wantComponents.end())
      return nullptr;
    const std::string name = "accessor " + std::to_string(index);
    if (!in(a.bufferView, model.bufferViews.size()))
      fail(name + " names buffer view " + std::to_string(a.bufferView) + ", which is not there");
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (!in(view.buffer, model.buffers.size()))
      fail("buffer view " + std::to_string(a.bufferView) + " names buffer " + std::to_string(view.buffer) +
           ", which is not there");
    const std::vector<unsigned char>& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
    // Subtracting keeps the test right for huge values, where byteOffset + byteLength could wrap
    // round.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
      fail("buffer view " + std::to_string(a.bufferView) + " reaches past the end of its buffer");
    const int byteStride = a.ByteStride(view);
    const std::size_t element =
        static_cast<std::size_t>(tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType))) *
        static_cast<std::size_t>(tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type)));
    // ByteStride() gives -1 for a layout that does not fit; this must come before the division by
    // stride below.
    if (byteStride <= 0) fail(name + " has a byte stride that does not fit its type");
    stride = static_cast<std::size_t>(byteStride);
    count = a.count;
    if (count > 0) {
      const std::size_t room = a.byteOffset <= view.byteLength ? view.byteLength - a.byteOffset : 0;
      // The last element needs just its own bytes, not a full stride. With a 92-byte view, 12-byte
      // elements and stride 32, (92 - 12) / 32 = 2, so 3 elements fit and a fourth is refused.
      if (a.byteOffset > view.byteLength || element > room || (count - 1) > (room - element) / stride)
        fail(name + " reaches past the end of its buffer view");
    }
    return data.data() + view.byteOffset + a.byteOffset;
  };
  auto addNode = [&](const tinygltf::Node& node, const glm::mat4& world) {
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where the plain matrix would tilt them.
    const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(world)));
    if (node.mesh < 0) return;
    if (!in(node.mesh, model.meshes.size()))
      fail("a node names mesh " + std::to_string(node.mesh) + ", which is not there");
    for (const tinygltf::Primitive& prim : model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
      // Strips, fans, lines and points are skipped. -1 stands for no mode given, which glTF takes
      // as triangles.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
      auto pos = prim.attributes.find("POSITION");
      if (pos == prim.attributes.end()) continue;
      std::size_t n = 0, ps = 0, nn = 0, ns = 0, tn = 0, ts = 0;
      const unsigned char* p = accessorData(pos->second, TINYGLTF_TYPE_VEC3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, n, ps);
      if (!p) continue;
      const unsigned char* nrm = nullptr;
      const unsigned char* uv = nullptr;
      if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end()) {
        nrm = accessorData(it->second, TINYGLTF_TYPE_VEC3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, nn, ns);
        // Normals must match the positions one to one, since the loop below reads n of them and a
        // shorter list would be overrun. Without them each normal starts as straight up.
        if (nn != n) nrm = nullptr;
      }
      if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end()) {
        uv = accessorData(it->second, TINYGLTF_TYPE_VEC2, {TINYGLTF_COMPONENT_TYPE_FLOAT}, tn, ts);
        if (tn != n) uv = nullptr;
      }
      // Indices in the file count from 0 within each primitive; base shifts them past what earlier
      // primitives and nodes added.
      const auto base = static_cast<std::uint32_t>(out.vertices.size());
      for (std::size_t i = 0; i < n; ++i) {
        float f[3], g[3] = {0, 1, 0}, t[2] = {0, 0};
        std::memcpy(f, p + i * ps, sizeof f);
        if (nrm) std::memcpy(g, nrm + i * ns, sizeof g);
        if (uv) std::memcpy(t, uv + i * ts, sizeof t);
        const Vec3 wp = Vec3(world * glm::vec4(f[0], f[1], f[2], 1));
        Vec3 wn = normalMat * Vec3(g[0], g[1], g[2]);
        wn = glm::length(wn) > 0 ? glm::normalize(wn) : Vec3(0, 1, 0);
        out.vertices.push_back({wp, wn, {t[0], t[1]}});
      }
      if (prim.indices >= 0) {
        std::size_t ic = 0, is = 0;
        const unsigned char* ip =
            accessorData(prim.indices, TINYGLTF_TYPE_SCALAR,
                         {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                         ic, is);
        if (!ip) continue;
        const int type = model.accessors[static_cast<std::size_t>(prim.indices)].componentType;
        for (std::size_t i = 0; i < ic; ++i) {
          std::uint32_t v = 0;
          if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            std::uint16_t s;
            std::memcpy(&s, ip + i * is, 2);
            v = s;
          } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
            v = ip[i * is];
          } else {
            std::memcpy(&v, ip + i * is, 4);
          }
          // Compared before base is added; otherwise an index too large might land on another
          // primitive's vertices unnoticed.
          if (v >= n) fail("an index points past the vertices");
          out.indices.push_back(base + v);
        }
      } else {
        // Without indices, each three vertices in turn form a triangle; of 7 vertices the last is
        // left over.
        for (std::size_t i = 0; i + 2 < n; i += 3) {
          const auto v = base + static_cast<std::uint32_t>(i);
          out.indices.insert(out.indices.end(), {v, v + 1, v + 2});
        }
      }
    }
  };
  auto localMatrix = [](const tinygltf::Node& node) {
    glm::mat4 local(1);
    if (node.matrix.size() == 16) {
      for (int i = 0; i < 16; ++i)
        glm::value_ptr(local)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
    } else {
      // Each step multiplies on the right, giving translation * rotation * scale, so a vertex is
      // scaled first, then turned, then moved. The file stores the quaternion as x, y, z, w, while
      // the constructor takes w first.
      if (node.translation.size() == 3)
        local = glm::translate(local, Vec3(node.translation[0], node.translation[1], node.translation[2]));
      if (node.rotation.size() == 4)
        local *= glm::mat4_cast(Quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                     static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
      if (node.scale.size() == 3) local = glm::scale(local, Vec3(node.scale[0], node.scale[1], node.scale[2]));
    }
    return local;
  };
  // The node trees, depth first in the file's order, without recursion (a long
  // chain of nodes must not run out of stack). Nodes form trees: a node reached a
  // second time is either its own ancestor or a node with two parents.
  enum class Seen : unsigned char { No, OnPath, Done };
  std::vector<Seen> seen(model.nodes.size(), Seen::No);
  struct Step {
    int node;
    glm::mat4 parent;
    bool leave;  // the node's subtree is done
  };
  std::vector<Step> steps;
  const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (static_cast<std::size_t>(sceneIndex) < model.scenes.size()) {
    const std::vector<int>& roots = model.scenes[static_cast<std::size_t>(sceneIndex)].nodes;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) steps.push_back({*it, glm::mat4(1), false});
  }
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    const std::string name = "node " + std::to_string(step.node);
    if (!in(step.node, model.nodes.size())) fail(name + " is not there");
    Seen& state = seen[static_cast<std::size_t>(step.node)];
    if (step.leave) {
      state = Seen::Done;
      continue;
    }
    // OnPath lasts until the node's leave step, so meeting it again means the node is its own
    // descendant.
    if (state == Seen::OnPath) fail(name + " is among its own children (a cycle)");
    if (state == Seen::Done) fail(name + " is reached twice (a node has one parent at most)");
    state = Seen::OnPath;
    const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(step.node)];
    const glm::mat4 world = step.parent * localMatrix(node);
    addNode(node, world);
    // Goes under the children, so it is popped once the whole subtree is done. For node 0 with
    // children 1 and 2 the stack holds leave 0, 2, 1 from the bottom up.
    steps.push_back({step.node, {}, true});
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) steps.push_back({*it, world, false});
  }
  // Skipped primitives and an absent scene are not reported on their own; a file with nothing
  // usable is rejected here.
  if (out.indices.empty()) throw DataError(path + ": holds no triangles");
  out.computeRadius();
  return out;
}

}  // namespace qm
