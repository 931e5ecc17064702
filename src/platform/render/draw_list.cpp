/*
 * Turns the running scene into one frame's draw data on the CPU. One walk sorts the components by
 * kind, the mesh, road and terrain renderers become a flat list of items with world bounds, and
 * that list is culled and batched for the main view, the shadow map and the minimap. All three
 * append their transforms to one shared instance array, so a run's first instance is an offset
 * into the whole array. The main view's lights must be chosen before they can be handed out to its
 * instances. Only the record of still casters carries over from one frame to the next.
 */
#include "platform/render/draw_list.h"

#include "platform/render/camera.h"
#include "platform/render/color_space.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/road_renderer.h"
#include "platform/render/terrain_renderer.h"
#include "platform/vehicle/minimap.h"
#include "platform/vehicle/skid_marks.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <typeinfo>
#include <unordered_map>

namespace qm {

namespace {

// The six clip planes of a view-projection matrix, facing inwards. glm stores columns, so the
// transpose makes t[i] the matrix's row i, and each plane is the w row plus or minus another row.
// Dividing by the normal's length turns plane distances into metres, which the comparison with a
// radius needs.
struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (auto& p : planes) p /= glm::length(Vec3(p));
  }
  // Rejects a sphere only when it lies wholly behind one plane. A big sphere near a corner of the
  // frustum can pass while being out of sight, which costs a draw but loses no object.
  bool sphereVisible(Vec3 c, float r) const {
    for (const auto& p : planes) {
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    }
    return true;
  }
};

// The longest of the three axis columns, so that a radius times this still covers an unevenly
// scaled object: scales of 1, 3 and 2 give 3.
float maxScale(const glm::mat4& m) {
  return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

// The views are mirrored in X by lookAt's right-handed frame; this flips them back
// so that +X stays on the right of the picture.
const glm::mat4 kMirrorX = glm::scale(glm::mat4(1), Vec3(-1, 1, 1));

// The components a frame is drawn from, each kind in the order findObjectsOfType
// gives it, from one walk of the shown objects: a walk per kind cost more than
// the rest of the list together. They are told apart by their exact type (none
// of them has subclasses), which costs less than a dynamic_cast per kind.
struct SceneParts {
  std::vector<MeshRenderer*> meshes;
  std::vector<RoadRenderer*> roads;
  std::vector<TerrainRenderer*> terrains;
  std::vector<const Light*> lights;
  std::vector<const Minimap*> minimaps;
  std::vector<const SkidMarks*> skidMarks;
  std::vector<const ParticleSystem*> particles;
  const RenderSettings* settings = nullptr;  // the first active one

  explicit SceneParts(const Engine& engine) {
    for (const auto& root : engine.roots()) walk(*root);
  }
  void walk(const SceneObject& o) {
    // Returning here leaves out the object's children as well as its components.
    if (!o.shown() && o.inScene()) return;
    for (const auto& c : o.components()) {
      Component* p = c.get();
      const std::type_info& t = typeid(*p);
      if (t == typeid(MeshRenderer)) {
        meshes.push_back(static_cast<MeshRenderer*>(p));
      } else if (t == typeid(RoadRenderer)) {
        roads.push_back(static_cast<RoadRenderer*>(p));
      } else if (t == typeid(TerrainRenderer)) {
        terrains.push_back(static_cast<TerrainRenderer*>(p));
      } else if (t == typeid(Light)) {
        lights.push_back(static_cast<const Light*>(p));
      } else if (t == typeid(Minimap)) {
        minimaps.push_back(static_cast<const Minimap*>(p));
      } else if (t == typeid(SkidMarks)) {
        skidMarks.push_back(static_cast<const SkidMarks*>(p));
      } else if (t == typeid(ParticleSystem)) {
        // Settings are the one kind tested for being active during the walk, since only the first
        // active one is kept. The other kinds are stored as met and left to their users to filter.
        particles.push_back(static_cast<const ParticleSystem*>(p));
      } else if (t == typeid(RenderSettings) && !settings && p->isActive()) {
        settings = static_cast<const RenderSettings*>(p);
      }
    }
    for (const auto& child : o.children()) walk(*child);
  }
};

// The first active directional light becomes the sun and further directional ones are dropped.
// Active lights of other types go to `others`. Without a directional light the sun keeps the fixed
// direction and colour set here and casts no shadows.
Sun findSun(const SceneParts& parts, std::vector<const Light*>& others) {
  Sun sun;
  sun.direction = glm::normalize(Vec3(0.35f, -0.8f, 0.5f));
  bool found = false;
  for (const Light* l : parts.lights) {
    if (!l->isActive()) continue;
    if (l->type == LightType::Directional) {
      if (found) continue;
      found = true;
      sun.direction = glm::normalize(l->object().forward());
      sun.color = srgbToLinear(l->color) * l->intensity;
      sun.shadows = l->castShadows;
    } else {
      others.push_back(l);
    }
  }
  if (!found) sun.color = srgbToLinear({0.9f, 0.9f, 0.85f});
  return sun;
}

// Takes the list by value because it sorts and cuts it. The order it leaves in v.lights matters
// later: assignLights stores indices into it and falls back on it when gaps tie.
void nearestLights(DrawView& v, std::vector<const Light*> near) {
  std::sort(near.begin(), near.end(), [&](const Light* a, const Light* b) {
    return glm::length(a->object().position() - v.position) < glm::length(b->object().position() - v.position);
  });
  if (near.size() > kMostViewLights) near.resize(kMostViewLights);
  v.lights.clear();
  for (const Light* l : near) {
    ViewLight out;
    out.position = Vec4(l->object().position(), std::max(l->range, 0.01f));
    out.color = Vec4(srgbToLinear(l->color) * l->intensity, 1);
    // The cosine of half the full angle: a spot of 60 degrees stores cos 30, about 0.866. The
    // clamp keeps a spot's cosine above 0, and -2 is no cosine at all, so lightReaches can tell a
    // point light by its sign.
    const float cone = l->type == LightType::Spot
                           ? std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) / 2))
                           : -2.0f;
    out.direction = Vec4(l->object().forward(), cone);
    v.lights.push_back(out);
  }
}

// An orthographic box around the part of the view near the camera. It moves in
// steps of whole texels across the light, so that the shadows' edges stay put
// while the camera moves, and of kShadowDepthStep along it; the steps are a few
// texels long, so that the still casters' map stays valid for a while when the
// camera drives on.
constexpr float kShadowStepTexels = 16;
constexpr float kShadowDepthStep = 2;  // m

glm::mat4 shadowBox(const DrawView& v, const Sun& sun, int mapSize) {
  // With a map of 1024 texels the box's 90 m give about 0.088 m a texel, so the step of 16 texels
  // below is about 1.41 m.
  const float extent = 45.0f;  // m from the box's centre to its sides
  Vec3 focus = v.position + v.forward * (extent * 0.6f);
  // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical sun
  // takes +Z instead of +Y.
  const Vec3 up = std::abs(sun.direction.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  // This first matrix sits at the origin and only rotates, so rounding in its frame does not
  // depend on where the camera is. The rounded point is then taken back to world space to place
  // the real box.
  glm::mat4 lightView = glm::lookAt(Vec3(0, 0, 0), sun.direction, up);
  Vec3 ls = Vec3(lightView * glm::vec4(focus, 1));
  const float step = 2 * extent / static_cast<float>(mapSize) * kShadowStepTexels;
  ls.x = std::floor(ls.x / step) * step;
  ls.y = std::floor(ls.y / step) * step;
  ls.z = std::floor(ls.z / kShadowDepthStep) * kShadowDepthStep;
  focus = Vec3(glm::inverse(lightView) * glm::vec4(ls, 1));
  // The eye stands 150 m back towards the sun and the depth range runs from 1 to 300 m, so casters
  // up to 149 m sunwards of the focus still fall into the map.
  lightView = glm::lookAt(focus - sun.direction * 150.0f, focus, up);
  return glm::ortho(-extent, extent, -extent, extent, 1.0f, 300.0f) * lightView;
}

// What the scene draws this frame, before any view culls it.
struct SceneItem {
  MeshId mesh = kNoMesh;
  const Material* material = nullptr;
  glm::mat4 model{1};
  Vec3 centre{0, 0, 0};
  float radius = 0;
  bool casts = false;
  int layer = 0;
  const void* source = nullptr;  // the renderer
};

// Flattens the active renderers into items once, for the views and the shadow pass to share. Roads
// are entered as casting nothing, terrain parts as always casting.
void gatherItems(Engine& engine, const SceneParts& parts, std::vector<SceneItem>& out) {
  MaterialSystem& mats = engine.system<MaterialSystem>();
  MeshLibrary& meshes = engine.system<MeshLibrary>();
  out.clear();
  auto add = [&](const void* source, MeshId mesh, const Material& mat, const glm::mat4& model, bool casts, int layer) {
    if (mesh == kNoMesh) return;
    const MeshData& data = meshes.mesh(mesh).data;
    // A negative boundsRadius means the mesh has no bounding sphere of its own. The item then
    // falls back to a sphere round the model's origin with the mesh's plain radius.
    const bool bounded = data.boundsRadius >= 0;
    out.push_back({mesh, &mat, model, bounded ? Vec3(model * glm::vec4(data.boundsCentre, 1)) : Vec3(model[3]),
                   (bounded ? data.boundsRadius : data.radius) * maxScale(model), casts, layer, source});
  };
  for (MeshRenderer* r : parts.meshes) {
    if (!r->isActive() || r->mesh.empty()) continue;
    const SceneObject& o = r->object();
    glm::mat4 model = o.worldMatrix();
    // Translating before scaling means the offset is in the object's own units and is not
    // stretched by `size`: a vertex p ends up at offset + size * p before the object's world
    // matrix.
    if (r->offset != Vec3(0, 0, 0)) model = glm::translate(model, r->offset);
    if (r->size != Vec3(1, 1, 1)) model = glm::scale(model, r->size);
    add(r, meshes.named(r->mesh), mats.resolve(r->material), model, r->castShadows, o.layer());
  }
  for (RoadRenderer* r : parts.roads) {
    if (r->isActive())
      add(r, meshes.road(*r), mats.resolve(r->material), r->object().worldMatrix(), false, r->object().layer());
  }
  // The address of a part is the key its stillness is recorded under, so a part whose address
  // changed would count as newly met and start again as moving.
  for (TerrainRenderer* t : parts.terrains) {
    if (!t->isActive()) continue;
    const Material& mat = mats.resolve(t->material);
    // Each part counts as a caster of its own for which casters are still.
    for (const MeshId& part : meshes.terrain(*t))
      add(&part, part, mat, t->object().worldMatrix(), true, t->object().layer());
  }
}

// Beyond its layer's distance from the camera (scaled by the quality's draw distance).
bool beyondLayerDistance(const DrawView& v, const QualityPreset& q, const SceneItem& it) {
  if (!v.camera) return false;
  float cull = v.camera->layerCullDistance(it.layer);
  cull = (cull > 0 ? cull : v.camera->farClip) * q.drawDistance;
  return glm::length(it.centre - v.position) - it.radius > cull;
}

// Culls the items against v, groups the rest into runs and sorts them. v's viewProj, position and
// smallest must be set beforehand. The instances are appended, so the caller decides what the
// array already holds.
void batchRuns(const std::vector<SceneItem>& items, const QualityPreset& q, bool allLayers, DrawView& v,
               std::vector<glm::mat4>& instances) {
  // The objects of each run, by mesh, material and shadow flag, in the order met.
  std::map<std::tuple<MeshId, const Material*, bool>, std::size_t> index;
  std::unordered_map<const Material*, std::uint32_t> materialOrder;
  std::vector<std::vector<glm::mat4>> models;
  const Frustum frustum(v.viewProj);
  v.runs.clear();
  for (const SceneItem& it : items) {
    if (it.radius < v.smallest || (!allLayers && beyondLayerDistance(v, q, it))) continue;
    if (!frustum.sphereVisible(it.centre, it.radius)) continue;
    const Material& mat = *it.material;
    const float d = glm::length(it.centre - v.position);
    // A new key gets the number of the run about to be pushed. v.runs and models must therefore
    // grow together, as one number indexes both.
    auto [at, fresh] = index.try_emplace(std::make_tuple(it.mesh, &mat, it.casts), v.runs.size());
    if (fresh) {
      DrawRun r;
      r.shader = shaderFeaturesOf(mat);
      r.material = &mat;
      // Materials are numbered as they are first met in this call, so ties sort by that number and
      // not by pointer values, which could differ between runs of the program.
      r.materialOrder = materialOrder.try_emplace(&mat, static_cast<std::uint32_t>(materialOrder.size())).first->second;
      r.mesh = it.mesh;
      r.castsShadows = it.casts;
      v.runs.push_back(r);
      models.emplace_back();
    }
    DrawRun& r = v.runs[at->second];
    models[at->second].push_back(it.model);
    r.nearest = std::min(r.nearest, d);
    r.farthest = std::max(r.farthest, d);
    r.largest = std::max(r.largest, it.radius);
  }

  // Sort run numbers, then lay the runs and their instances out in that order.
  std::vector<std::size_t> order(v.runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only run numbers are moved about here; v.runs and models stay in place until the layout loop
  // reads both through the final order.
  const auto opaqueEnd = std::stable_partition(order.begin(), order.end(),
                                               [&](std::size_t i) { return !v.runs[i].material->transparent; });
  auto ground = [](const DrawRun& r) { return r.largest > kGroundRadius; };
  // A less-than ordering, not a test for equality: it breaks ties so that runs sharing shader,
  // material and mesh end up side by side.
  auto sameState = [](const DrawRun& a, const DrawRun& b) {
    return std::tie(a.shader, a.materialOrder, a.mesh) < std::tie(b.shader, b.materialOrder, b.mesh);
  };
  std::stable_sort(order.begin(), opaqueEnd, [&](std::size_t ia, std::size_t ib) {
    const DrawRun &a = v.runs[ia], &b = v.runs[ib];
    // When just one of the two is ground, a goes first exactly if b is the ground one. Between two
    // ground runs size decides before distance: a road of radius 60 m comes before a plane of
    // radius 500 m, even if the plane's centre is nearer.
    if (ground(a) != ground(b)) return ground(b);
    if (ground(a) && a.largest != b.largest) return a.largest < b.largest;
    if (a.nearest != b.nearest) return a.nearest < b.nearest;
    return sameState(a, b);
  });
  std::stable_sort(opaqueEnd, order.end(), [&](std::size_t ia, std::size_t ib) {
    const DrawRun &a = v.runs[ia], &b = v.runs[ib];
    // Blending needs what lies behind to be drawn first, so the farther run leads. The order is by
    // whole runs; instances inside one stay in the order met.
    if (a.farthest != b.farthest) return a.farthest > b.farthest;
    return sameState(a, b);
  });
  std::vector<DrawRun> sorted;
  sorted.reserve(v.runs.size());
  for (std::size_t i : order) {
    DrawRun r = v.runs[i];
    // Offsets count from the start of the shared array: if it holds only the identity, runs of 3
    // and 2 instances start at 1 and 4.
    r.firstInstance = static_cast<std::uint32_t>(instances.size());
    r.instanceCount = static_cast<std::uint32_t>(models[i].size());
    instances.insert(instances.end(), models[i].begin(), models[i].end());
    sorted.push_back(r);
  }
  v.firstTransparent = static_cast<std::size_t>(opaqueEnd - order.begin());
  v.runs = std::move(sorted);
}

// A 64-bit FNV-1a hash, which depends on the order of its input. `add` hashes an object's raw
// bytes, so it suits types without padding, whose equal values have equal bytes.
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
};

// The opaque casters inside the shadow box and within their layer's distance from
// the camera (what the view leaves out beyond it casts nothing either), batched
// by mesh and split into still and moving ones.
void collectCasters(const std::vector<SceneItem>& items, const MeshLibrary& meshes, const QualityPreset& q,
                    const DrawView& view, const Sun& sun, CasterMotion& motion, ShadowPass& s,
                    std::vector<glm::mat4>& instances) {
  // The pass's lightViewProj and mapSize must be set before this, as the culling, the texel
  // rectangle and the key are all worked out from them.
  const Frustum box(s.lightViewProj);
  const std::uint64_t frame = ++motion.frame;
  // The matrix's first row, without its translation, has the length of clip units per metre across
  // the map. Half the map's size turns that into texels: 2 / 90 * 512 is about 11.4 a metre for
  // 1024 texels.
  const glm::mat4& lvp = s.lightViewProj;
  const float texelsPerMetre =
      glm::length(Vec3(lvp[0][0], lvp[1][0], lvp[2][0])) * static_cast<float>(s.mapSize) / 2;
  s.movingX0 = s.movingY0 = s.movingX1 = s.movingY1 = 0;
  bool anyMoving = false;
  std::map<std::pair<bool, MeshId>, std::size_t> index;  // still first, then by mesh
  std::vector<DrawRun> runs;
  std::vector<std::vector<glm::mat4>> models;
  for (const SceneItem& it : items) {
    if (!it.casts || it.material->transparent) continue;
    // Stillness is counted before the culling below, so a caster outside the box keeps its count
    // and can enter the map as a still one.
    auto [e, fresh] = motion.entries.try_emplace(it.source);
    CasterMotion::Entry& m = e->second;
    // A caster starts at 0 when first met or moved and gains one for each later frame with an
    // identical matrix. It turns still on the eighth such frame, and the count stops there.
    if (fresh || m.model != it.model) {
      m.model = it.model;
      m.stillFor = 0;
    } else if (m.stillFor < kStillFrames) {
      ++m.stillFor;
    }
    m.seen = frame;
    if (beyondLayerDistance(view, q, it) || !box.sphereVisible(it.centre, it.radius)) continue;
    const bool still = m.stillFor >= kStillFrames;
    // Material is not part of the key, as opaque casters write depth only; the run just carries
    // the material of its first caster. Still and moving casters of one mesh get separate runs.
    auto [at, added] = index.try_emplace(std::make_pair(!still, it.mesh), runs.size());
    if (added) {
      DrawRun r;
      r.material = it.material;
      r.mesh = it.mesh;
      runs.push_back(r);
      models.emplace_back();
    }
    DrawRun& r = runs[at->second];
    models[at->second].push_back(it.model);
    if (!still) {
      // Its bounding sphere across the map, two texels more for the filtering's reach.
      const glm::vec4 p = s.lightViewProj * glm::vec4(it.centre, 1);
      // An orthographic projection leaves w at 1, so x and y need no division. On a 1024 map a
      // caster of radius 1 m at the centre has a reach of about 13.4 texels round 512 and covers
      // 498 to 526.
      const float half = static_cast<float>(s.mapSize) / 2;
      const float reach = it.radius * texelsPerMetre + 2;
      const int x0 = static_cast<int>(std::floor((p.x + 1) * half - reach));
      const int y0 = static_cast<int>(std::floor((p.y + 1) * half - reach));
      const int x1 = static_cast<int>(std::ceil((p.x + 1) * half + reach));
      const int y1 = static_cast<int>(std::ceil((p.y + 1) * half + reach));
      // The first moving caster sets the rectangle outright. Growing it from the initial zeros
      // would always stretch it to the map's corner.
      if (!anyMoving) {
        s.movingX0 = x0, s.movingY0 = y0, s.movingX1 = x1, s.movingY1 = y1;
        anyMoving = true;
      } else {
        s.movingX0 = std::min(s.movingX0, x0), s.movingY0 = std::min(s.movingY0, y0);
        s.movingX1 = std::max(s.movingX1, x1), s.movingY1 = std::max(s.movingY1, y1);
      }
    }
    // Here `nearest` is a position along the sun's direction, not a distance from a viewer, and
    // may be negative. The radius is taken off so that it marks the sunward side of the caster.
    const float towardsSun = glm::dot(it.centre, sun.direction);  // smaller: nearer the sun
    r.nearest = std::min(r.nearest, towardsSun - it.radius);
    r.farthest = std::max(r.farthest, towardsSun + it.radius);
    r.largest = std::max(r.largest, it.radius);
  }
  // Entries not met this frame are dropped, so the record does not grow without end and a new
  // renderer at an old address does not inherit its stillness.
  std::erase_if(motion.entries, [&](const auto& e) { return e.second.seen != frame; });
  const int size = s.mapSize;
  // Clamping collapses a rectangle that lies off the map, such as -20 to -5, to zero width, and
  // the test after it turns any empty one into all zeros.
  s.movingX0 = std::clamp(s.movingX0, 0, size), s.movingX1 = std::clamp(s.movingX1, 0, size);
  s.movingY0 = std::clamp(s.movingY0, 0, size), s.movingY1 = std::clamp(s.movingY1, 0, size);
  if (s.movingX1 <= s.movingX0 || s.movingY1 <= s.movingY0) s.movingX0 = s.movingY0 = s.movingX1 = s.movingY1 = 0;

  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // char rather than bool, because std::tie needs real references and vector<bool> hands out
  // proxies.
  std::vector<char> moving(runs.size());
  for (const auto& [key, i] : index) moving[i] = key.first ? 1 : 0;
  // Still runs sort first, which is what lets firstMoving split the list with one index. A mesh
  // occurs once in each half, so the last comparison settles any tie and a plain sort gives a
  // fixed order.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(moving[a], runs[a].nearest, runs[a].mesh) < std::tie(moving[b], runs[b].nearest, runs[b].mesh);
  });
  Fnv key;
  key.add(s.lightViewProj);
  key.add(s.mapSize);
  s.runs.clear();
  s.firstMoving = 0;
  for (std::size_t i : order) {
    DrawRun r = runs[i];
    r.firstInstance = static_cast<std::uint32_t>(instances.size());
    r.instanceCount = static_cast<std::uint32_t>(models[i].size());
    instances.insert(instances.end(), models[i].begin(), models[i].end());
    if (!moving[i]) {
      ++s.firstMoving;
      // Only still runs enter the key, in drawing order. The mesh's version is in it so that a
      // mesh whose version changes under the same id is drawn afresh, and the raw matrices so that
      // any shift of a still caster shows.
      key.add(r.mesh);
      key.add(meshes.mesh(r.mesh).version);
      key.add(r.instanceCount);
      key.bytes(models[i].data(), models[i].size() * sizeof(glm::mat4));
    }
    s.runs.push_back(r);
  }
  s.stillKey = key.h;
}

// The first active minimap with a target wins; null when there is none, and then no minimap view
// is built.
const Minimap* shownMinimap(const SceneParts& parts) {
  for (const Minimap* m : parts.minimaps) {
    if (m->isActive() && m->target) return m;
  }
  return nullptr;
}

// The minimap's top-down view, turned with its target when asked.
DrawView minimapView(const Minimap& m) {
  const Vec3 centre = m.target->position();
  Vec3 up(0, 0, 1);
  if (m.rotateWithTarget) {
    Vec3 f = m.target->forward();
    f.y = 0;
    // A target facing straight up or down has no heading left once y is cleared. Normalising that
    // would divide by zero, so the map keeps +Z at the top.
    if (glm::length(f) > 1e-4f) up = glm::normalize(f);
  }
  DrawView v;
  v.position = centre + Vec3(0, 200, 0);
  v.forward = {0, -1, 0};
  v.view = glm::lookAt(v.position, centre, up);
  const float r = std::max(m.range, 1.0f);
  v.proj = kMirrorX * glm::ortho(-r, r, -r, r, 1.0f, 400.0f);
  // With a range of 64 m this is 128 / 256 = 0.5, so batchRuns leaves out objects of a bounding
  // radius under 0.5 m.
  v.smallest = 2 * r / static_cast<float>(kMinimapPixels);  // a radius of one pixel
  v.viewProj = v.proj * v.view;
  return v;
}

void collectSkidMarks(const SceneParts& parts, std::vector<SkidVertex>& out) {
  for (const SkidMarks* s : parts.skidMarks) {
    if (!s->isActive()) continue;
    const auto& seg = s->segments();
    for (std::int32_t i = 0; i < s->count(); ++i) {
      // Must come before `previous` is used as an index: only a segment that continues another has
      // a quad to span.
      if (!s->continues(i)) continue;
      const SkidSegment& b = seg[static_cast<std::size_t>(i)];
      const SkidSegment& a = seg[static_cast<std::size_t>(b.previous)];
      const float ia = std::clamp(a.intensity, 0.0f, 1.0f) * 0.85f, ib = std::clamp(b.intensity, 0.0f, 1.0f) * 0.85f;
      auto vtx = [&](Vec3 p, Vec3 n, float alpha) {
        out.push_back({p, n, Vec2(0, 0), Vec4(0.08f, 0.08f, 0.08f, alpha)});
      };
      // The quad between the two segments as two triangles sharing the diagonal from a.left to
      // b.right. Each end carries its own segment's alpha, so the mark fades along its length.
      vtx(a.left, a.normal, ia);
      vtx(b.left, b.normal, ib);
      vtx(b.right, b.normal, ib);
      vtx(a.left, a.normal, ia);
      vtx(b.right, b.normal, ib);
      vtx(a.right, a.normal, ia);
    }
  }
}

// Sorts whole systems by the distance of their objects from the eye, farthest first, and keeps
// each system's particles in stored order.
void collectParticles(const SceneParts& parts, Vec3 eye, std::vector<ParticleBillboard>& out) {
  std::vector<std::pair<float, const ParticleSystem*>> systems;
  for (const ParticleSystem* ps : parts.particles) {
    if (!ps->particles().empty()) systems.emplace_back(glm::length(ps->object().position() - eye), ps);
  }
  std::stable_sort(systems.begin(), systems.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [distance, ps] : systems) {
    for (const ParticleSystem::Particle& p : ps->particles()) {
      // The share of its life a particle has behind it, 0 to 1. At age 1 of a life of 4, a size
      // going from 1 to 3 stands at 1.5.
      const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
      out.push_back({p.position, ps->startSize + (ps->endSize - ps->startSize) * t,
                     ps->startColor + (ps->endColor - ps->startColor) * t});
    }
  }
}

}  // namespace

bool lightReaches(const ViewLight& l, Vec3 centre, float radius) {
  const Vec3 towards = centre - Vec3(l.position);
  const float distance = glm::length(towards);
  if (distance - radius >= l.position.w) return false;
  const float cosHalf = l.direction.w;
  // A point light, a cone of 90 degrees or more, or a sphere round the apex.
  if (cosHalf <= 0 || distance <= radius) return true;
  // A spot lights nothing outside its cone: the sphere must meet it.
  const Vec3 axis(l.direction);
  // Splits the way to the centre into a part along the axis and a part across it. The max with 0
  // below guards the root against a slightly negative rounding result. This relies on the
  // direction having unit length.
  const float along = glm::dot(towards, axis);
  const float across = std::sqrt(std::max(distance * distance - along * along, 0.0f));
  const float sinHalf = std::sqrt(std::max(1 - cosHalf * cosHalf, 0.0f));
  // The left side is the centre's signed distance from the cone's side, negative inside. At a half
  // angle of 30 degrees, a centre 10 m along and 8 m across is about 1.93 m outside, so a radius
  // of 2 reaches the cone and 1.5 does not.
  return cosHalf * across - sinHalf * along < radius;
}

void assignLights(const MeshLibrary& meshes, int budget, const std::vector<glm::mat4>& instances, DrawView& v,
                  std::vector<glm::vec4>& instanceLights) {
  instanceLights.resize(instances.size(), glm::vec4(0));
  // A vec4 has room for four slots, so a larger budget would write past its end.
  budget = std::clamp(budget, 0, 4);
  struct Near {
    float gap;  // m between the object's bounding sphere and the light
    int slot;
  };
  std::vector<Near> near;
  for (DrawRun& r : v.runs) {
    r.lit = false;
    if (budget == 0 || v.lights.empty() || r.material->unlit) continue;
    // Uses the mesh's plain radius round the instance's origin, because only the matrices survive
    // batching and not the items' centres.
    const float meshRadius = meshes.mesh(r.mesh).data.radius;
    for (std::uint32_t k = r.firstInstance; k < r.firstInstance + r.instanceCount; ++k) {
      const glm::mat4& m = instances[k];
      const Vec3 centre(m[3]);
      const float radius = meshRadius * maxScale(m);
      near.clear();
      for (std::size_t i = 0; i < v.lights.size(); ++i) {
        const ViewLight& l = v.lights[i];
        if (!lightReaches(l, centre, radius)) continue;
        const float gap = glm::length(Vec3(l.position) - centre) - radius;
        // Slots count from 1 so that 0 can mean no light. A light inside the sphere would give a
        // negative gap; raising it to 0 makes such lights tie.
        near.push_back({std::max(gap, 0.0f), static_cast<int>(i) + 1});
      }
      // Inside a big object every light is at no distance: the view's order
      // (nearest the camera first) decides.
      std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.gap < b.gap; });
      glm::vec4 slots(0);
      for (std::size_t i = 0; i < near.size() && i < static_cast<std::size_t>(budget); ++i)
        slots[static_cast<glm::length_t>(i)] = static_cast<float>(near[i].slot);
      instanceLights[k] = slots;
      r.lit = r.lit || !near.empty();
    }
  }
}

int shaderFeaturesOf(const Material& m) {
  // Box mapping counts only together with a texture, since the whole right side of the colon
  // belongs to the textured case. A textured, box-mapped, unlit material gives 1 + 4 + 2 = 7, a
  // box-mapped one without texture 0.
  return (m.texture.empty() ? 0 : kShaderTextured | (m.boxMapped ? kShaderBoxMapped : 0)) | (m.unlit ? kShaderUnlit : 0);
}

bool cameraView(const Engine& engine, float aspect, const QualityPreset& q, DrawView& v) {
  const Camera* cam = mainCamera(engine);
  if (!cam) {
    for (const Camera* c : engine.findObjectsOfType<Camera>()) {
      // The strict comparison lets the first camera found win among equal depths.
      if (c->isActive() && (!cam || c->depth > cam->depth)) cam = c;
    }
  }
  if (!cam) return false;
  const SceneObject& o = cam->object();
  v.camera = cam;
  v.position = o.position();
  v.forward = o.forward();
  v.view = glm::lookAt(v.position, v.position + v.forward, o.up());
  const float nearClip = std::max(cam->nearClip, 0.01f);
  // Keeps the far plane beyond the near one however small the draw distance is, as equal planes
  // would make the projection divide by zero.
  v.farClip = std::max(cam->farClip * q.drawDistance, nearClip * 2);
  // Mirroring X also reverses the winding of triangles on the screen, which whoever draws with
  // this matrix has to allow for.
  v.proj = kMirrorX *
           glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)), aspect, nearClip, v.farClip);
  v.viewProj = v.proj * v.view;
  return true;
}

// For callers with a view of their own: v must already hold its matrices and position, and the
// transforms are added to whatever `instances` contains.
void collectRuns(Engine& engine, const QualityPreset& q, bool allLayers, DrawView& v,
                 std::vector<glm::mat4>& instances) {
  std::vector<SceneItem> items;
  gatherItems(engine, SceneParts(engine), items);
  batchRuns(items, q, allLayers, v, instances);
}

void buildDrawList(Engine& engine, int width, int height, DrawList& out) {
  const QualityPreset q = qualityPreset(engine.device().qualityLevel);
  out.quality = q;
  out.width = width;
  out.height = height;
  // Rounded to the nearest pixel and never below 1: a width of 1280 at a scale of 0.75 gives 960.
  out.sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * q.resolutionScale)));
  out.sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * q.resolutionScale)));
  const SceneParts parts(engine);
  out.settings = parts.settings;
  out.instances.clear();
  // Index 0 must stay the identity, so it goes in before any run is laid out.
  out.instances.push_back(glm::mat4(1));
  std::vector<const Light*> others;
  out.sun = findSun(parts, others);
  out.pointLights = !others.empty();
  // Clears the last frame's runs, rectangle and key. out.motion is deliberately not reset with the
  // rest, or no caster would ever reach kStillFrames.
  out.shadow = ShadowPass{};
  out.instanceLights.clear();
  out.skidMarks.clear();
  out.particles.clear();

  out.main.reset();
  std::vector<SceneItem> items;
  gatherItems(engine, parts, items);
  DrawView v;
  // Without a camera out.main stays empty, with no shadows, skid marks or particles, but the
  // minimap below can still be built from the same items.
  if (cameraView(engine, static_cast<float>(width) / static_cast<float>(std::max(height, 1)), q, v)) {
    batchRuns(items, q, false, v, out.instances);
    nearestLights(v, others);
    out.main = std::move(v);
    const DrawView& m = *out.main;
    ShadowPass& s = out.shadow;
    s.on = out.sun.shadows && q.shadowMapSize > 0;
    s.taps = q.shadowTaps;
    s.mapSize = q.shadowMapSize;
    if (s.on) {
      // The box comes from the finished view and must be in place before the casters are collected
      // against it.
      s.lightViewProj = shadowBox(m, out.sun, s.mapSize);
      collectCasters(items, engine.system<MeshLibrary>(), q, m, out.sun, out.motion, s, out.instances);
    }
    assignLights(engine.system<MeshLibrary>(), q.objectLights, out.instances, *out.main, out.instanceLights);
    collectSkidMarks(parts, out.skidMarks);
    if (q.particles) collectParticles(parts, m.position, out.particles);
  }

  out.minimap = shownMinimap(parts);
  out.minimapView.reset();
  if (out.minimap) {
    DrawView mv = minimapView(*out.minimap);
    batchRuns(items, q, true, mv, out.instances);
    out.minimapView = std::move(mv);
  }
  // Keeps the two arrays the same length for the instances the minimap added, and when there was
  // no main view to assign lights for.
  out.instanceLights.resize(out.instances.size(), glm::vec4(0));  // the minimap's are unlit
}

}  // namespace qm
