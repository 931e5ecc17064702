#pragma once
// What one frame draws, worked out from the running scene without the GPU: the
// main camera's view and the minimap's, each a list of runs (the instances of one
// mesh with one material, drawn by one instanced call) culled and sorted for
// drawing; the sun's shadow map and its casters; the sun and the nearest point and
// spot lights, and for each instance the few of them that light it; the skid-mark
// strips and the particle billboards. The GL renderer
// submits it as it stands; headless code and tests build the same list to see
// what would be drawn.
//
// Order within a view: the opaque runs front to back by their nearest object
// (llvmpipe shades a pixel once when the nearest surface comes first), the
// ground-sized ones (ground planes, roads, lawns, terrain) after them and the
// smallest of those first, so that a road shades the pixels it covers and the
// plane under it does not; then the transparent runs back to front by their
// farthest object. Runs that tie keep together by shader, material and mesh.

#include "platform/core/math.h"
#include "platform/render/mesh_library.h"
#include "platform/render/quality.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace qm {

class Camera;
class Engine;
class MaterialSystem;
class Minimap;
class RenderSettings;
struct Material;

// The shader features a material asks for itself; the view adds shadows, fog and
// point lights.
enum ShaderFeature : int { kShaderTextured = 1, kShaderUnlit = 2, kShaderBoxMapped = 4 };
int shaderFeaturesOf(const Material& m);

// A run of instances of one mesh with one material.
struct DrawRun {
  int shader = 0;  // ShaderFeature bits of its material
  const Material* material = nullptr;
  std::uint32_t materialOrder = 0;  // the material's place among the frame's materials, first seen first
  MeshId mesh = kNoMesh;
  bool castsShadows = true;
  std::uint32_t firstInstance = 0;  // into DrawList::instances
  std::uint32_t instanceCount = 0;
  float nearest = 1e30f, farthest = 0;  // distance of its objects' centres from the view (m)
  float largest = 0;                    // bounding radius of its biggest object (m)
  bool lit = false;  // some instance has point or spot lights (DrawList::instanceLights)
};

// Runs whose biggest object is wider than this (bounding radius, m) are drawn as
// ground, after the other opaque runs.
inline constexpr float kGroundRadius = 40;

// A point or spot light of the view.
struct ViewLight {
  Vec4 position{0, 0, 0, 1};   // w: range (m)
  Vec4 color{0, 0, 0, 1};      // colour in linear light times intensity
  Vec4 direction{0, 0, 1, -2};  // w: cosine of the spot's half angle; -2 for a point light
};

struct DrawView {
  glm::mat4 view{1}, proj{1}, viewProj{1};
  Vec3 position{0, 0, 0};
  Vec3 forward{0, 0, 1};
  const Camera* camera = nullptr;  // none for the minimap, which draws every layer
  float farClip = 1000;
  float smallest = 0;  // objects of a smaller bounding radius (m) are left out
  std::vector<DrawRun> runs;  // the opaque runs in drawing order, then the transparent ones
  std::size_t firstTransparent = 0;
  std::vector<ViewLight> lights;  // the point and spot lights nearest the view, at most kMostViewLights

  std::span<const DrawRun> opaque() const { return {runs.data(), firstTransparent}; }
  std::span<const DrawRun> transparent() const {
    return {runs.data() + firstTransparent, runs.size() - firstTransparent};
  }
};

inline constexpr std::size_t kMostViewLights = 8;

// Pixels a side of the minimap's picture. It leaves out what would be less than
// two of its pixels across (bins, cones, posts): each costs the software
// rasteriser about as much as a big one, and would show as a speck at most.
inline constexpr int kMinimapPixels = 256;

struct Sun {
  Vec3 direction{0, -1, 0};
  Vec3 color{1, 1, 1};  // in linear light, times intensity
  bool shadows = false;
};

// The sun's shadow map: the opaque casters inside its box, batched by mesh (the
// map holds depth only), as runs of their own. Still casters (those that have not
// moved for kStillFrames frames) come first, then the moving ones; `stillKey`
// changes whenever the still casters' depth in the map would, so a renderer may
// keep their map from an earlier frame and draw only the moving casters over a
// copy of it. The depth a map holds is the nearest caster's, whatever the order
// or split, so the picture is the same either way.
struct ShadowPass {
  bool on = false;  // the sun casts shadows, the quality has a map and there is a main view
  int taps = 1;     // filtered samples per pixel
  int mapSize = 0;  // texels a side
  glm::mat4 lightViewProj{1};
  std::vector<DrawRun> runs;  // near the sun first within the still ones and within the moving ones
  std::size_t firstMoving = 0;
  std::uint64_t stillKey = 0;  // of the box, the map's size and every still caster's mesh and place
  // The texels the moving casters can cover, [x0, x1) x [y0, y1), from the map's
  // lower left corner; empty without any. Only there can the frame's map differ
  // from the still casters', so only there need a copy of theirs be made anew.
  int movingX0 = 0, movingY0 = 0, movingX1 = 0, movingY1 = 0;

  std::span<const DrawRun> still() const { return {runs.data(), firstMoving}; }
  std::span<const DrawRun> moving() const { return {runs.data() + firstMoving, runs.size() - firstMoving}; }
};

// A caster counts as still once its transform has stayed the same this many frames.
inline constexpr std::uint32_t kStillFrames = 8;

// How long each renderer's transform has stayed put, kept from frame to frame.
struct CasterMotion {
  struct Entry {
    glm::mat4 model{1};
    std::uint32_t stillFor = 0;  // frames
    std::uint64_t seen = 0;      // the frame it was last met in
  };
  std::unordered_map<const void*, Entry> entries;
  std::uint64_t frame = 0;
};

// One vertex of a skid-mark strip: the mesh vertex layout and a colour.
struct SkidVertex {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0, 0};
  Vec4 color{0, 0, 0, 0};
};

struct ParticleBillboard {
  Vec3 position{0, 0, 0};
  float size = 0;  // m across
  Vec4 color{1, 1, 1, 1};
};

struct DrawList {
  QualityPreset quality;
  int width = 0, height = 0;            // pixels of the picture
  int sceneWidth = 0, sceneHeight = 0;  // pixels of its 3D view (the quality's resolution scale)
  const RenderSettings* settings = nullptr;
  Sun sun;
  bool pointLights = false;  // a point or spot light is shown
  // Every run's instance transforms, one run after another; the first is the
  // identity, for one-off geometry.
  std::vector<glm::mat4> instances;
  // Beside each instance, the view lights that light it: up to the quality's
  // objectLights of them, each 1 + its index in the view's lights, 0 for none.
  std::vector<glm::vec4> instanceLights;
  std::optional<DrawView> main;  // none without a camera
  ShadowPass shadow;
  CasterMotion motion;  // kept across the frames built into this list
  const Minimap* minimap = nullptr;  // the shown minimap, drawn into its own picture
  std::optional<DrawView> minimapView;
  std::vector<SkidVertex> skidMarks;  // triangles, in the main view
  std::vector<ParticleBillboard> particles;  // back to front by particle system
};

// The frame of `width` x `height` pixels as the scene stands now, at the device's
// quality level. Reuses `out`'s storage, and its record of which casters are still.
void buildDrawList(Engine& engine, int width, int height, DrawList& out);

// The view of the main camera (the first shown one tagged "MainCamera", else the
// active camera of the highest depth); false without one.
bool cameraView(const Engine& engine, float aspect, const QualityPreset& q, DrawView& v);
// Whether the light can reach a sphere: within its range and, for a spot, meeting
// its cone (the shader gives nothing outside it).
bool lightReaches(const ViewLight& l, Vec3 centre, float radius);
// Gives each instance of v's runs the view lights that reach it, nearest first, at
// most `budget` (0..4) of them, and marks the runs that have any; `instanceLights`
// is sized to `instances`.
void assignLights(const MeshLibrary& meshes, int budget, const std::vector<glm::mat4>& instances, DrawView& v,
                  std::vector<glm::vec4>& instanceLights);
// Culls and batches the scene's mesh, road and terrain renderers into v.runs and
// sorts them; `allLayers` skips the camera's per-layer distances.
void collectRuns(Engine& engine, const QualityPreset& q, bool allLayers, DrawView& v,
                 std::vector<glm::mat4>& instances);

}  // namespace qm
