#pragma once
// The meshes a scene draws, on the CPU: primitives and glTF files by name (loaded
// once), road ribbons and terrain grids per component (rebuilt when their points
// or heights change). Each mesh has a small id that draw lists name, and a version
// that changes whenever its data does, so a GPU backend uploads each version once.

#include "platform/core/engine.h"
#include "platform/render/mesh_data.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qm {

class RoadRenderer;
class TerrainRenderer;

using MeshId = std::uint32_t;
inline constexpr MeshId kNoMesh = 0xffffffffu;

struct LibraryMesh {
  MeshData data;
  std::uint64_t version = 0;  // 0: the slot is free
};

class MeshLibrary : public EngineSystem {
 public:
  explicit MeshLibrary(Engine& engine);

  // The mesh of that name: a primitive, or a .glb/.gltf file under the content
  // directory. An unknown name or a bad file is a box, with one warning. kNoMesh
  // for a mesh without triangles.
  MeshId named(const std::string& name);
  // The road's ribbon; kNoMesh when it has no triangles.
  MeshId road(const RoadRenderer& road);
  // The terrain of the HeightFieldCollider on the renderer's object, in parts of
  // kTerrainPartCells cells a side (each with its bounding sphere, so that views
  // cull them one by one); none without one.
  const std::vector<MeshId>& terrain(const TerrainRenderer& terrain);

  const LibraryMesh& mesh(MeshId id) const { return meshes_[id]; }
  std::size_t size() const { return meshes_.size(); }
  // Ids freed since the last call (their GPU copies can go); a freed id may come
  // back with new data and a new version.
  std::vector<MeshId> takeFreed();

  void componentInactive(Component& c) override;
  void sceneUnloading() override;

 private:
  struct Own {
    MeshId id = kNoMesh;
    std::uint64_t source = 0;  // hash of the data it was built from
  };
  MeshId store(MeshData data);
  void free(MeshId id);
  // The component's own mesh, rebuilt by `build` when `source` changed.
  template <class Build>
  MeshId own(const Component& c, std::uint64_t source, Build build);

  Engine& engine_;
  std::vector<LibraryMesh> meshes_;
  std::vector<MeshId> freeIds_, freed_;
  std::unordered_map<std::string, MeshId> byName_;
  std::unordered_map<const Component*, Own> own_;
  struct Parts {
    std::vector<MeshId> ids;
    std::uint64_t source = 0;
  };
  std::unordered_map<const Component*, Parts> parts_;
  std::set<std::string, std::less<>> warned_;
  std::uint64_t nextVersion_ = 1;
};

}  // namespace qm
