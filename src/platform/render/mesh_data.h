#pragma once
// Triangle meshes on the CPU: the built-in primitives, road ribbons, terrain from
// a height field, and glTF files. The GL renderer uploads them once per name.

#include "platform/core/math.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles, counter-clockwise from outside
  float radius = 0;                    // of a sphere about the origin holding every vertex
  // A tighter sphere holding every vertex, for culling, where one was worked out
  // (a terrain's part, far from its object's origin); a radius below 0 for none.
  Vec3 boundsCentre{0, 0, 0};
  float boundsRadius = -1;

  void computeRadius();
};

// "box", "cylinder", "lowcylinder" (of half the sides), "sphere", "lowsphere" (a
// sphere of few faces), "capsule",
// "plane", "wedge", "cone", "ring" and "wheel" (a cylinder of diameter 1 and width 1
// along X, for wheel models); every one unit-sized and centred. Nothing for another
// name.
std::optional<MeshData> primitiveMesh(std::string_view name);
bool isPrimitiveName(std::string_view name);

// A flat ribbon `width` wide along `points` (local), `lift` above them; u across
// (0 left, 1 right), v along (1 per width).
MeshData roadMesh(const std::vector<Vec3>& points, float width, bool closed, float lift = 0.02f);

// A grid of columns x rows heights `spacing` apart from `origin` (X and Z), rows
// along Z; uv 1 per cell.
MeshData terrainMesh(int columns, int rows, float spacing, const std::vector<float>& heights, Vec3 origin);
// The part of that grid from column x0 and row z0 to x1 and z1 (both included),
// vertex for vertex as in the whole one, with its own bounding sphere.
MeshData terrainPart(int columns, int rows, float spacing, const std::vector<float>& heights, Vec3 origin, int x0,
                     int z0, int x1, int z1);
// The grid cut into square parts of this many cells a side (the last ones
// smaller), so that the view, the minimap and the shadow map draw only the parts
// they see: [x0, z0, x1, z1] per part, by rows.
inline constexpr int kTerrainPartCells = 24;
std::vector<std::array<int, 4>> terrainParts(int columns, int rows);

// Every triangle primitive of a .gltf or .glb file, node transforms applied. The
// buffers and images it refers to must lie inside `root` (the content directory);
// embedded data: URIs are read as they are. Throws DataError naming the file on a
// bad one: a file outside `root`, an index to nothing, data past the end of its
// buffer, nodes that do not form trees.
MeshData loadGltfMesh(const std::filesystem::path& file, const std::filesystem::path& root);

}  // namespace qm
