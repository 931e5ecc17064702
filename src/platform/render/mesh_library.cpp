/*
 * Builds each mesh on first request and hands it out as an id into one slot array. Named meshes
 * are cached by name and stay for the library's life. Road and terrain meshes are cached by
 * component, rebuilt when a hash of their source data changes, and freed in componentInactive and
 * sceneUnloading. Each store or rebuild takes its version from one rising counter, so a reused
 * slot cannot repeat an earlier version.
 */
#include "platform/render/mesh_library.h"

#include "platform/physics/height_field_collider.h"
#include "platform/render/road_renderer.h"
#include "platform/render/terrain_renderer.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace qm {

namespace {

// Mixes in the raw bytes one at a time, so order matters, and 0.0 and -0.0 give different results.
// Passing an earlier result as `h` chains several arrays into one hash.
std::uint64_t hashFloats(const float* f, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(f);
  for (std::size_t i = 0; i < n * sizeof(float); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

}  // namespace

MeshLibrary::MeshLibrary(Engine& engine) : engine_(engine) {}

MeshId MeshLibrary::store(MeshData data) {
  MeshId id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
  } else {
    // Growing the array may move it, so a reference from mesh() must not be held across a call
    // that stores a mesh.
    id = static_cast<MeshId>(meshes_.size());
    meshes_.emplace_back();
  }
  meshes_[id].data = std::move(data);
  meshes_[id].version = nextVersion_++;
  return id;
}

// Resets the slot to version 0 and drops its vertices. An id must be freed once per store: twice
// on the free list, it would go to two owners.
void MeshLibrary::free(MeshId id) {
  meshes_[id] = LibraryMesh{};
  freeIds_.push_back(id);
  // Once is enough while nobody takes them (headless runs draw nothing).
  if (std::find(freed_.begin(), freed_.end(), id) == freed_.end()) freed_.push_back(id);
}

std::vector<MeshId> MeshLibrary::takeFreed() { return std::exchange(freed_, {}); }

MeshId MeshLibrary::named(const std::string& name) {
  auto it = byName_.find(name);
  if (it == byName_.end()) {
    std::optional<MeshData> data = primitiveMesh(name);
    if (!data && (name.ends_with(".glb") || name.ends_with(".gltf"))) {
      try {
        const std::filesystem::path p(name);
        if (p.is_absolute() || std::any_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; }))
          throw DataError("'" + name + "' is not a path inside the content directory");
        // A failed load leaves `data` empty, and the box stored below under this name keeps the
        // file from being tried again.
        data = loadGltfMesh(engine_.config().contentDir / p, engine_.config().contentDir);
      } catch (const std::exception& e) {
        engine_.log().warning(std::string("mesh drawn as a box: ") + e.what());
      }
    } else if (!data && warned_.emplace(name).second) {
      engine_.log().warning("unknown mesh '" + name + "', drawn as a box");
    }
    if (!data) data = primitiveMesh("box");
    it = byName_.emplace(name, store(std::move(*data))).first;
  }
  // A mesh without triangles keeps its slot and cache entry; only the caller sees kNoMesh.
  return meshes_[it->second].data.indices.empty() ? kNoMesh : it->second;
}

template <class Build>
MeshId MeshLibrary::own(const Component& c, std::uint64_t source, Build build) {
  // A new entry starts with kNoMesh, which marks the first build. Later builds keep the id and
  // change only data and version.
  Own& o = own_[&c];
  if (o.id == kNoMesh) {
    o.id = store(build());
    o.source = source;
  } else if (o.source != source) {
    // The old version's GPU copy goes with the new version number.
    meshes_[o.id].data = build();
    meshes_[o.id].version = nextVersion_++;
    o.source = source;
  }
  return meshes_[o.id].data.indices.empty() ? kNoMesh : o.id;
}

MeshId MeshLibrary::road(const RoadRenderer& r) {
  std::uint64_t v = hashFloats(&r.width, 1);
  // Reads the points as one run of floats, which needs Vec3 to be exactly three packed floats.
  if (!r.points.empty()) v = hashFloats(&r.points[0].x, r.points.size() * 3, v);
  v = v * 31 + (r.closed ? 1 : 0);
  return own(r, v, [&] { return roadMesh(r.points, r.width, r.closed); });
}

// The returned list belongs to parts_ and holds until this terrain is rebuilt or released.
const std::vector<MeshId>& MeshLibrary::terrain(const TerrainRenderer& t) {
  static const std::vector<MeshId> kNone;
  const HeightFieldCollider* hf = t.object().getComponent<HeightFieldCollider>();
  if (!hf) return kNone;
  const std::vector<float>& h = hf->heights();
  const Vec3 c = hf->center();
  const float head[5] = {static_cast<float>(hf->columns()), static_cast<float>(hf->rows()), hf->spacing(), c.x, c.z};
  std::uint64_t v = hashFloats(head, 5);
  if (!h.empty()) v = hashFloats(h.data(), h.size(), v);
  Parts& p = parts_[&t];
  // A terrain that gave no parts has no ids, so it is worked out again on each call.
  if (!p.ids.empty() && p.source == v) return p.ids;
  // Made anew: the old parts' GPU copies go with their ids.
  for (MeshId id : p.ids) free(id);
  p.ids.clear();
  p.source = v;
  for (const auto& [x0, z0, x1, z1] : terrainParts(hf->columns(), hf->rows())) {
    MeshData part = terrainPart(hf->columns(), hf->rows(), hf->spacing(), h, {c.x, c.y, c.z}, x0, z0, x1, z1);
    if (!part.indices.empty()) p.ids.push_back(store(std::move(part)));
  }
  return p.ids;
}

void MeshLibrary::componentInactive(Component& c) {
  if (auto it = own_.find(&c); it != own_.end()) {
    free(it->second.id);
    own_.erase(it);
  }
  if (auto it = parts_.find(&c); it != parts_.end()) {
    for (MeshId id : it->second.ids) free(id);
    parts_.erase(it);
  }
}

// Named meshes are left alone, so the next scene finds them already loaded.
void MeshLibrary::sceneUnloading() {
  for (auto& [c, o] : own_) free(o.id);
  own_.clear();
  for (auto& [c, p] : parts_) {
    for (MeshId id : p.ids) free(id);
  }
  parts_.clear();
}

}  // namespace qm
