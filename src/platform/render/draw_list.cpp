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
#include <unordered_map>

namespace qm {

namespace {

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
  bool sphereVisible(Vec3 c, float r) const {
    for (const auto& p : planes) {
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    }
    return true;
  }
};

float maxScale(const glm::mat4& m) {
  return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

// The views are mirrored in X by lookAt's right-handed frame; this flips them back
// so that +X stays on the right of the picture.
const glm::mat4 kMirrorX = glm::scale(glm::mat4(1), Vec3(-1, 1, 1));

Sun findSun(const Engine& engine, std::vector<const Light*>& others) {
  Sun sun;
  sun.direction = glm::normalize(Vec3(0.35f, -0.8f, 0.5f));
  bool found = false;
  for (const Light* l : engine.findObjectsOfType<Light>()) {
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
    const float cone = l->type == LightType::Spot
                           ? std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) / 2))
                           : -2.0f;
    out.direction = Vec4(l->object().forward(), cone);
    v.lights.push_back(out);
  }
}

// An orthographic box around the part of the view near the camera, snapped to
// whole texels so that the shadows' edges stay put while the camera moves.
glm::mat4 shadowBox(const DrawView& v, const Sun& sun, int mapSize) {
  const float extent = 45.0f;  // m from the box's centre to its sides
  Vec3 focus = v.position + v.forward * (extent * 0.6f);
  const Vec3 up = std::abs(sun.direction.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  glm::mat4 lightView = glm::lookAt(Vec3(0, 0, 0), sun.direction, up);
  Vec3 ls = Vec3(lightView * glm::vec4(focus, 1));
  const float texel = 2 * extent / static_cast<float>(mapSize);
  ls.x = std::floor(ls.x / texel) * texel;
  ls.y = std::floor(ls.y / texel) * texel;
  focus = Vec3(glm::inverse(lightView) * glm::vec4(ls, 1));
  lightView = glm::lookAt(focus - sun.direction * 150.0f, focus, up);
  return glm::ortho(-extent, extent, -extent, extent, 1.0f, 300.0f) * lightView;
}

const Minimap* shownMinimap(const Engine& engine) {
  for (const Minimap* m : engine.findObjectsOfType<Minimap>()) {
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
    if (glm::length(f) > 1e-4f) up = glm::normalize(f);
  }
  DrawView v;
  v.position = centre + Vec3(0, 200, 0);
  v.forward = {0, -1, 0};
  v.view = glm::lookAt(v.position, centre, up);
  const float r = std::max(m.range, 1.0f);
  v.proj = kMirrorX * glm::ortho(-r, r, -r, r, 1.0f, 400.0f);
  v.viewProj = v.proj * v.view;
  return v;
}

void collectSkidMarks(const Engine& engine, std::vector<SkidVertex>& out) {
  for (const SkidMarks* s : engine.findObjectsOfType<SkidMarks>()) {
    if (!s->isActive()) continue;
    const auto& seg = s->segments();
    for (std::int32_t i = 0; i < s->count(); ++i) {
      if (!s->continues(i)) continue;
      const SkidSegment& b = seg[static_cast<std::size_t>(i)];
      const SkidSegment& a = seg[static_cast<std::size_t>(b.previous)];
      const float ia = std::clamp(a.intensity, 0.0f, 1.0f) * 0.85f, ib = std::clamp(b.intensity, 0.0f, 1.0f) * 0.85f;
      auto vtx = [&](Vec3 p, Vec3 n, float alpha) {
        out.push_back({p, n, Vec2(0, 0), Vec4(0.08f, 0.08f, 0.08f, alpha)});
      };
      vtx(a.left, a.normal, ia);
      vtx(b.left, b.normal, ib);
      vtx(b.right, b.normal, ib);
      vtx(a.left, a.normal, ia);
      vtx(b.right, b.normal, ib);
      vtx(a.right, a.normal, ia);
    }
  }
}

void collectParticles(const Engine& engine, Vec3 eye, std::vector<ParticleBillboard>& out) {
  std::vector<std::pair<float, const ParticleSystem*>> systems;
  for (const ParticleSystem* ps : engine.findObjectsOfType<ParticleSystem>()) {
    if (!ps->particles().empty()) systems.emplace_back(glm::length(ps->object().position() - eye), ps);
  }
  std::stable_sort(systems.begin(), systems.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [distance, ps] : systems) {
    for (const ParticleSystem::Particle& p : ps->particles()) {
      const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
      out.push_back({p.position, ps->startSize + (ps->endSize - ps->startSize) * t,
                     ps->startColor + (ps->endColor - ps->startColor) * t});
    }
  }
}

}  // namespace

void assignLights(const MeshLibrary& meshes, int budget, const std::vector<glm::mat4>& instances, DrawView& v,
                  std::vector<glm::vec4>& instanceLights) {
  instanceLights.resize(instances.size(), glm::vec4(0));
  budget = std::clamp(budget, 0, 4);
  struct Near {
    float gap;  // m between the object's bounding sphere and the light
    int slot;
  };
  std::vector<Near> near;
  for (DrawRun& r : v.runs) {
    r.lit = false;
    if (budget == 0 || v.lights.empty() || r.material->unlit) continue;
    const float meshRadius = meshes.mesh(r.mesh).data.radius;
    for (std::uint32_t k = r.firstInstance; k < r.firstInstance + r.instanceCount; ++k) {
      const glm::mat4& m = instances[k];
      const Vec3 centre(m[3]);
      const float radius = meshRadius * maxScale(m);
      near.clear();
      for (std::size_t i = 0; i < v.lights.size(); ++i) {
        const ViewLight& l = v.lights[i];
        const float gap = glm::length(Vec3(l.position) - centre) - radius;
        if (gap < l.position.w) near.push_back({std::max(gap, 0.0f), static_cast<int>(i) + 1});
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
  return (m.texture.empty() ? 0 : kShaderTextured | (m.boxMapped ? kShaderBoxMapped : 0)) | (m.unlit ? kShaderUnlit : 0);
}

bool cameraView(const Engine& engine, float aspect, const QualityPreset& q, DrawView& v) {
  const Camera* cam = mainCamera(engine);
  if (!cam) {
    for (const Camera* c : engine.findObjectsOfType<Camera>()) {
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
  v.farClip = std::max(cam->farClip * q.drawDistance, nearClip * 2);
  v.proj = kMirrorX *
           glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)), aspect, nearClip, v.farClip);
  v.viewProj = v.proj * v.view;
  return true;
}

void collectRuns(Engine& engine, const QualityPreset& q, bool allLayers, DrawView& v,
                 std::vector<glm::mat4>& instances) {
  MaterialSystem& mats = engine.system<MaterialSystem>();
  MeshLibrary& meshes = engine.system<MeshLibrary>();
  // The objects of each run, by mesh, material and shadow flag, in the order met.
  std::map<std::tuple<MeshId, const Material*, bool>, std::size_t> index;
  std::unordered_map<const Material*, std::uint32_t> materialOrder;
  std::vector<std::vector<glm::mat4>> models;
  const Frustum frustum(v.viewProj);
  v.runs.clear();
  auto add = [&](MeshId mesh, const Material& mat, const glm::mat4& model, bool casts, int layer) {
    if (mesh == kNoMesh) return;
    const Vec3 centre(model[3]);
    const float radius = meshes.mesh(mesh).data.radius * maxScale(model);
    const float d = glm::length(centre - v.position);
    if (!allLayers && v.camera) {
      float cull = v.camera->layerCullDistance(layer);
      cull = (cull > 0 ? cull : v.camera->farClip) * q.drawDistance;
      if (d - radius > cull) return;
    }
    if (!frustum.sphereVisible(centre, radius)) return;
    auto [it, fresh] = index.try_emplace(std::make_tuple(mesh, &mat, casts), v.runs.size());
    if (fresh) {
      DrawRun r;
      r.shader = shaderFeaturesOf(mat);
      r.material = &mat;
      r.materialOrder = materialOrder.try_emplace(&mat, static_cast<std::uint32_t>(materialOrder.size())).first->second;
      r.mesh = mesh;
      r.castsShadows = casts;
      v.runs.push_back(r);
      models.emplace_back();
    }
    DrawRun& r = v.runs[it->second];
    models[it->second].push_back(model);
    r.nearest = std::min(r.nearest, d);
    r.farthest = std::max(r.farthest, d);
    r.largest = std::max(r.largest, radius);
  };
  for (MeshRenderer* r : engine.findObjectsOfType<MeshRenderer>()) {
    if (!r->isActive() || r->mesh.empty()) continue;
    const SceneObject& o = r->object();
    glm::mat4 model = o.worldMatrix();
    if (r->offset != Vec3(0, 0, 0)) model = glm::translate(model, r->offset);
    if (r->size != Vec3(1, 1, 1)) model = glm::scale(model, r->size);
    add(meshes.named(r->mesh), mats.resolve(r->material), model, r->castShadows, o.layer());
  }
  for (RoadRenderer* r : engine.findObjectsOfType<RoadRenderer>()) {
    if (r->isActive())
      add(meshes.road(*r), mats.resolve(r->material), r->object().worldMatrix(), false, r->object().layer());
  }
  for (TerrainRenderer* t : engine.findObjectsOfType<TerrainRenderer>()) {
    if (t->isActive())
      add(meshes.terrain(*t), mats.resolve(t->material), t->object().worldMatrix(), true, t->object().layer());
  }

  // Sort run numbers, then lay the runs and their instances out in that order.
  std::vector<std::size_t> order(v.runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto opaqueEnd = std::stable_partition(order.begin(), order.end(),
                                               [&](std::size_t i) { return !v.runs[i].material->transparent; });
  auto ground = [](const DrawRun& r) { return r.largest > kGroundRadius; };
  auto sameState = [](const DrawRun& a, const DrawRun& b) {
    return std::tie(a.shader, a.materialOrder, a.mesh) < std::tie(b.shader, b.materialOrder, b.mesh);
  };
  std::stable_sort(order.begin(), opaqueEnd, [&](std::size_t ia, std::size_t ib) {
    const DrawRun &a = v.runs[ia], &b = v.runs[ib];
    if (ground(a) != ground(b)) return ground(b);
    if (ground(a) && a.largest != b.largest) return a.largest < b.largest;
    if (a.nearest != b.nearest) return a.nearest < b.nearest;
    return sameState(a, b);
  });
  std::stable_sort(opaqueEnd, order.end(), [&](std::size_t ia, std::size_t ib) {
    const DrawRun &a = v.runs[ia], &b = v.runs[ib];
    if (a.farthest != b.farthest) return a.farthest > b.farthest;
    return sameState(a, b);
  });
  std::vector<DrawRun> sorted;
  sorted.reserve(v.runs.size());
  for (std::size_t i : order) {
    DrawRun r = v.runs[i];
    r.firstInstance = static_cast<std::uint32_t>(instances.size());
    r.instanceCount = static_cast<std::uint32_t>(models[i].size());
    instances.insert(instances.end(), models[i].begin(), models[i].end());
    sorted.push_back(r);
  }
  v.firstTransparent = static_cast<std::size_t>(opaqueEnd - order.begin());
  v.runs = std::move(sorted);
}

void buildDrawList(Engine& engine, int width, int height, DrawList& out) {
  const QualityPreset q = qualityPreset(engine.device().qualityLevel);
  out.quality = q;
  out.width = width;
  out.height = height;
  out.sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * q.resolutionScale)));
  out.sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * q.resolutionScale)));
  out.settings = activeRenderSettings(engine);
  out.instances.clear();
  out.instances.push_back(glm::mat4(1));
  std::vector<const Light*> others;
  out.sun = findSun(engine, others);
  out.pointLights = !others.empty();
  out.shadow = ShadowPass{};
  out.instanceLights.clear();
  out.skidMarks.clear();
  out.particles.clear();

  out.main.reset();
  DrawView v;
  if (cameraView(engine, static_cast<float>(width) / static_cast<float>(std::max(height, 1)), q, v)) {
    collectRuns(engine, q, false, v, out.instances);
    nearestLights(v, others);
    out.main = std::move(v);
    const DrawView& m = *out.main;
    ShadowPass& s = out.shadow;
    s.on = out.sun.shadows && q.shadowMapSize > 0;
    s.taps = q.shadowTaps;
    s.mapSize = q.shadowMapSize;
    if (s.on) {
      s.lightViewProj = shadowBox(m, out.sun, s.mapSize);
      // The casters are the view's own runs: a caster just behind the camera may
      // miss its shadow, which the box's placement ahead of the camera keeps rare.
      for (std::size_t i = 0; i < m.firstTransparent; ++i) {
        if (m.runs[i].castsShadows) s.casters.push_back(i);
      }
    }
    assignLights(engine.system<MeshLibrary>(), q.objectLights, out.instances, *out.main, out.instanceLights);
    collectSkidMarks(engine, out.skidMarks);
    if (q.particles) collectParticles(engine, m.position, out.particles);
  }

  out.minimap = shownMinimap(engine);
  out.minimapView.reset();
  if (out.minimap) {
    DrawView mv = minimapView(*out.minimap);
    collectRuns(engine, q, true, mv, out.instances);
    out.minimapView = std::move(mv);
  }
  out.instanceLights.resize(out.instances.size(), glm::vec4(0));  // the minimap's are unlit
}

}  // namespace qm
