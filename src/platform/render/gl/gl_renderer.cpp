#include "platform/render/gl/gl_renderer.h"

#include "platform/core/engine.h"
#include "platform/render/cloud_noise.h"
#include "platform/render/color_space.h"
#include "platform/render/draw_list.h"
#include "platform/render/font.h"
#include "platform/render/gl/gl_resources.h"
#include "platform/render/gl/gl_shaders.h"
#include "platform/render/material.h"
#include "platform/render/mesh_library.h"
#include "platform/render/render_settings.h"
#include "platform/render/ui_geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/minimap.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace qm {

using namespace gl;

static_assert(sizeof(SkidVertex) == sizeof(MeshVertex) + sizeof(Vec4), "skid-mark vertices as the buffer lays them out");
static_assert(sizeof(ParticleBillboard) == 8 * sizeof(float), "particles as the buffer lays them out");

// Submits a frame's draw list: meshes and instances to the GPU, the shadow map, the
// minimap's picture, the view with its sky, skid marks and particles, the edge
// smoothing pass, and the interface over it.
struct GlRenderer::Impl {
  Engine& engine;
  RenderStats stats;
  Program shadow, sky, particle, ui, present, fxaa, fxaaScaled;
  // Mesh shader variants by feature bits, built on first use; the number of
  // lights per object sits above the bits.
  enum : int {
    kTex = 1, kUnlit = 2, kShadows = 4, kShadows9 = 8, kFog = 16, kVertexColor = 32, kLights = 64, kBoxUv = 128,
    kShadows4 = 256, kSharedLights = 512, kShadows2 = 1024, kLightCountShift = 11
  };
  std::map<int, Program> meshPrograms;
  Program* mesh = nullptr;  // the variant in use
  int meshKey = -1;
  int frameFeatures = 0;  // shadows and fog of the view being drawn
  int frameLights = 0;    // lights per object in the view being drawn
  PassGeometry* pass = nullptr;  // where the runs being drawn are counted
  // Slot 0 is a light that adds nothing, for the objects with fewer lights.
  static constexpr std::size_t kLightSlots = kMostViewLights + 1;
  struct SceneUniforms {
    glm::mat4 viewProj{1}, lightViewProj{1};
    Vec3 sunDir{0, -1, 0}, sunColor{1, 1, 1}, skyAmbient{0, 0, 0}, groundAmbient{0, 0, 0}, camPos{0, 0, 0},
        fogColor{0, 0, 0};
    Vec2 fog{0, 0};
    float shadowTexel = 0;
    glm::vec4 lightPos[kLightSlots], lightColor[kLightSlots], lightDir[kLightSlots];
  } sceneUniforms;
  std::uint64_t sceneStamp = 0;
  std::map<int, std::uint64_t> programStamp;
  MeshLibrary& library;
  DrawList frame;  // the frame being drawn; its pointers hold only while it is
  GLuint instanceVbo = 0, lightsVbo = 0;
  std::vector<GpuMesh> meshes;  // by library mesh id
  std::map<std::string, Texture, std::less<>> textures;
  std::set<std::string, std::less<>> warnedTextures;
  Texture white, clouds;
  Texture fontTex, boldTex;
  FontAtlas font, bold;
  GLuint shadowFbo = 0, shadowTex = 0;  // the frame's map: the still casters' with the moving ones over it
  GLuint stillFbo = 0, stillTex = 0;    // the still casters' map
  GLuint shadowSampled = 0;             // the one the view samples
  std::optional<std::uint64_t> stillKey;  // of the still map as drawn
  // Texels [x0, y0, x1, y1) where the frame's map may differ from the still one.
  std::array<int, 4> dirty{0, 0, 0, 0};
  int shadowSize = 0;
  Target scene, minimapTarget, capture;
  GLuint dynVao = 0, dynVbo = 0;  // skid marks
  GLuint particleVao = 0, cornerVbo = 0, particleVbo = 0;
  GLuint uiVao = 0, uiVbo = 0;
  GLuint skyVao = 0;
  UIGeometry uiGeometry;
  struct Capture {
    std::filesystem::path file;
    int superSize = 1;
  };
  std::optional<Capture> pendingCapture;
  bool lastCaptureWritten = false;
  int lastWidth = 0, lastHeight = 0;

  explicit Impl(Engine& e) : engine(e), library(e.system<MeshLibrary>()) {
    shadow.build(kShadowVS, kShadowFS);
    const std::string colour = std::string("#version 330 core\n") + kColourGLSL;
    sky.build(kSkyVS, (colour + kSkyFS).c_str());
    fxaa.build(kPresentVS, (std::string("#version 330 core\n") + kFxaaFS).c_str());
    fxaaScaled.build(kPresentVS, (std::string("#version 330 core\n#define SCALED 1\n") + kFxaaFS).c_str());
    particle.build(kParticleVS, kParticleFS);
    ui.build(kUiVS, kUiFS);
    present.build(kPresentVS, kPresentFS);
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &lightsVbo);
    const unsigned char px[4] = {255, 255, 255, 255};
    white = makeTexture(px, 1, 1, GL_RGBA, false);
    constexpr int kCloudSize = 128;
    clouds = makeTexture(cloudNoise(kCloudSize).data(), kCloudSize, kCloudSize, GL_RED, true);
    loadFonts();
    buildDynamicBuffers();
  }

  ~Impl() {
    for (GpuMesh& m : meshes) freeMesh(m);
    for (auto& [name, t] : textures) glDeleteTextures(1, &t.id);
    for (Texture* t : {&white, &clouds, &fontTex, &boldTex}) {
      if (t->id) glDeleteTextures(1, &t->id);
    }
    for (GLuint fbo : {shadowFbo, stillFbo}) {
      if (fbo) glDeleteFramebuffers(1, &fbo);
    }
    for (GLuint tex : {shadowTex, stillTex}) {
      if (tex) glDeleteTextures(1, &tex);
    }
    scene.release();
    minimapTarget.release();
    capture.release();
    GLuint buffers[] = {instanceVbo, lightsVbo, dynVbo, cornerVbo, particleVbo, uiVbo};
    glDeleteBuffers(6, buffers);
    GLuint arrays[] = {dynVao, particleVao, uiVao, skyVao};
    glDeleteVertexArrays(4, arrays);
    for (Program* p : {&shadow, &sky, &particle, &ui, &present, &fxaa, &fxaaScaled}) glDeleteProgram(p->id);
    for (auto& [key, p] : meshPrograms) glDeleteProgram(p.id);
  }

  void loadFonts() {
    const auto& content = engine.config().contentDir;
    if (const std::string e = font.load(findFont(content, "DejaVuSans.ttf")); !e.empty()) {
      engine.log().warning("interface text is not drawn: " + e);
    } else {
      fontTex = makeTexture(font.pixels().data(), FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, GL_RED, false);
    }
    if (bold.load(findFont(content, "DejaVuSans-Bold.ttf")).empty())
      boldTex = makeTexture(bold.pixels().data(), FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, GL_RED, false);
  }

  void buildDynamicBuffers() {
    // Skid marks: world triangles with a colour per vertex.
    glGenVertexArrays(1, &dynVao);
    glGenBuffers(1, &dynVbo);
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    const GLsizei stride = sizeof(MeshVertex) + sizeof(Vec4);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(sizeof(MeshVertex)));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribDivisor(3 + i, 1);
    }
    // Particles: a corner quad and per-particle position, size and colour.
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &cornerVbo);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glGenVertexArrays(1, &skyVao);
    // Interface.
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<const void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<const void*>(offsetof(UIVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<const void*>(offsetof(UIVertex, local)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<const void*>(offsetof(UIVertex, shape)));
    glBindVertexArray(0);
  }

  // ---- assets ----------------------------------------------------------------------

  std::filesystem::path safeContentPath(const std::string& rel) const {
    const std::filesystem::path p(rel);
    if (p.is_absolute() || std::any_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; }))
      throw DataError("'" + rel + "' is not a path inside the content directory");
    return engine.config().contentDir / p;
  }

  Texture* textureNamed(const std::string& name) {
    if (name.empty()) return &white;
    if (auto it = textures.find(name); it != textures.end()) return it->second.id ? &it->second : &white;
    Texture t;
    try {
      std::vector<unsigned char> px;
      int w = 0, h = 0;
      if (!readPng(safeContentPath(name), px, w, h)) throw DataError("'" + name + "' is not a readable PNG");
      t = makeTexture(px.data(), w, h, GL_RGBA, true);
    } catch (const DataError& e) {
      if (warnedTextures.emplace(name).second) engine.log().warning(std::string("texture drawn white: ") + e.what());
    }
    textures[name] = t;
    return t.id ? &textures[name] : &white;
  }

  // Brings the GPU copies of the draw list's meshes up to their library versions.
  void uploadMeshes(const DrawList& f) {
    for (MeshId id : library.takeFreed()) {
      if (id < meshes.size()) freeMesh(meshes[id]);
    }
    if (meshes.size() < library.size()) meshes.resize(library.size());
    auto upload = [&](std::span<const DrawRun> runs) {
      for (const DrawRun& r : runs) {
        const LibraryMesh& m = library.mesh(r.mesh);
        GpuMesh& g = meshes[r.mesh];
        if (g.version == m.version) continue;
        uploadMesh(g, m.data, instanceVbo, lightsVbo);
        g.version = m.version;
      }
    };
    for (const std::optional<DrawView>* v : {&f.main, &f.minimapView}) {
      if (*v) upload((*v)->runs);
    }
    upload(f.shadow.runs);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.instances.size() * sizeof(glm::mat4)),
                 f.instances.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, lightsVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.instanceLights.size() * sizeof(glm::vec4)),
                 f.instanceLights.data(), GL_STREAM_DRAW);
  }

  // ---- drawing a view ----------------------------------------------------------------

  // Uses the variant for `key`, giving it the view's uniforms once per view.
  void useMesh(int key) {
    if (key != meshKey) {
      auto it = meshPrograms.find(key);
      if (it == meshPrograms.end()) {
        std::string defines = "#version 330 core\n";
        if (key & kTex) defines += "#define HAS_TEX 1\n";
        if (key & kBoxUv) defines += "#define BOX_UV 1\n";
        if (key & kUnlit) defines += "#define UNLIT 1\n";
        if (key & kShadows)
          defines += std::string("#define SHADOWS 1\n#define SHADOW_TAPS ") +
                     (key & kShadows9 ? "9" : key & kShadows4 ? "4" : key & kShadows2 ? "2" : "1") + "\n";
        if (key & kFog) defines += "#define FOG 1\n";
        if (key & kVertexColor) defines += "#define VERTEX_COLOR 1\n";
        if (key & kLights) defines += "#define LIGHTS " + std::to_string(key >> kLightCountShift) + "\n";
        if (key & kSharedLights) defines += "#define SHARED_LIGHTS 1\n";
        defines += kColourGLSL;
        it = meshPrograms.emplace(key, Program{}).first;
        it->second.build((defines + kMeshVS).c_str(), (defines + kMeshFS).c_str());
      }
      mesh = &it->second;
      meshKey = key;
      mesh->use();
    }
    if (programStamp[key] == sceneStamp) return;
    programStamp[key] = sceneStamp;
    const SceneUniforms& u = sceneUniforms;
    mesh->set("uViewProj", u.viewProj);
    mesh->set("uLightViewProj", u.lightViewProj);
    mesh->set("uSunDir", u.sunDir);
    mesh->set("uSunColor", u.sunColor);
    mesh->set("uSkyAmbient", u.skyAmbient);
    mesh->set("uGroundAmbient", u.groundAmbient);
    mesh->set("uCamPos", u.camPos);
    mesh->set("uFogColor", u.fogColor);
    mesh->set("uFog", u.fog);
    mesh->set("uShadowTexel", u.shadowTexel);
    mesh->set("uTex", 0);
    mesh->set("uShadow", 1);
    if ((key & kLights) && !(key & kSharedLights)) {
      glUniform4fv(mesh->loc("uLightPos"), kLightSlots, glm::value_ptr(u.lightPos[0]));
      glUniform4fv(mesh->loc("uLightColor"), kLightSlots, glm::value_ptr(u.lightColor[0]));
      glUniform4fv(mesh->loc("uLightDir"), kLightSlots, glm::value_ptr(u.lightDir[0]));
    }
  }

  // `run`: the run drawn, whose instances may have point and spot lights.
  void bindMaterial(const Material& m, int extra = 0, const DrawRun* run = nullptr) {
    Texture* t = m.texture.empty() ? nullptr : textureNamed(m.texture);
    const int tex = t && t != &white ? (m.boxMapped ? kTex | kBoxUv : kTex) : 0;
    int lights = 0;
    const glm::vec4* shared = nullptr;
    if (run && run->lit && frameLights > 0) {
      lights = kLights | (frameLights << kLightCountShift);
      const auto first = frame.instanceLights.begin() + run->firstInstance;
      if (std::all_of(first, first + run->instanceCount, [&](const glm::vec4& s) { return s == *first; })) {
        lights |= kSharedLights;
        shared = &*first;
      }
    }
    useMesh((m.unlit ? kUnlit : frameFeatures | lights) | tex | extra);
    if (shared) {
      glm::vec4 pos[4], color[4], dir[4];
      for (int i = 0; i < frameLights; ++i) {
        const auto slot = static_cast<std::size_t>((*shared)[i]);
        pos[i] = sceneUniforms.lightPos[slot];
        color[i] = sceneUniforms.lightColor[slot];
        dir[i] = sceneUniforms.lightDir[slot];
      }
      glUniform4fv(mesh->loc("uLightPos"), frameLights, glm::value_ptr(pos[0]));
      glUniform4fv(mesh->loc("uLightColor"), frameLights, glm::value_ptr(color[0]));
      glUniform4fv(mesh->loc("uLightDir"), frameLights, glm::value_ptr(dir[0]));
    }
    // Unlit materials show their colour as it is; lit ones are lit in linear light.
    mesh->set("uColor", m.unlit ? m.color : Vec4(srgbToLinear(Vec3(m.color)), m.color.a));
    mesh->set("uEmissive", m.unlit ? m.emissive : srgbToLinear(m.emissive));
    mesh->set("uTiling", m.tiling);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t ? t->id : white.id);
    if (tex) {
      // Trilinear filtering reads two mipmap levels; the lower levels read the
      // nearer one only, which llvmpipe draws markedly faster.
      const GLint filter = frame.quality.trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
      if (t->minFilter != filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        t->minFilter = filter;
      }
    }
  }

  void drawRun(const DrawRun& r) {
    const GpuMesh& g = meshes[r.mesh];
    glBindVertexArray(g.vao);
    // With base instances the mesh's instance attributes (transforms and lights)
    // stay where its upload put them: pointing them anew for every run costs
    // llvmpipe a new vertex layout.
    if (hasBaseInstance()) {
      glDrawElementsInstancedBaseInstance(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr,
                                          static_cast<GLsizei>(r.instanceCount), r.firstInstance);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      instanceAttribs(r.firstInstance * sizeof(glm::mat4));
      glBindBuffer(GL_ARRAY_BUFFER, lightsVbo);
      lightAttribs(r.firstInstance * sizeof(glm::vec4));
      glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(r.instanceCount));
    }
    ++stats.drawCalls;
    stats.instances += static_cast<int>(r.instanceCount);
    if (pass) {
      ++pass->drawCalls;
      pass->triangles += static_cast<std::int64_t>(g.count / 3) * r.instanceCount;
      pass->vertices += static_cast<std::int64_t>(g.vertices) * r.instanceCount;
    }
  }

  // A depth texture of size x size texels for a shadow map, and its framebuffer.
  static void makeShadowMap(int size, GLuint& tex, GLuint& fbo) {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (tex) glDeleteTextures(1, &tex);
    // Outside the map is lit: the border is at the far plane.
    tex = newTexture(GL_DEPTH_COMPONENT24, size, size, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr, GL_LINEAR,
                     GL_CLAMP_TO_BORDER);
    const float border[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }

  void drawCasters(std::span<const DrawRun> runs) {
    for (const DrawRun& r : runs) drawRun(r);
  }

  // The still casters' map is drawn only when their key changes; each frame the
  // moving casters are drawn over a copy of it (or, with none, it is used as it
  // is). The view samples `shadowSampled`.
  void renderShadowMap(const DrawList& f) {
    const ShadowPass& s = f.shadow;
    if (shadowSize != s.mapSize) {
      shadowSize = s.mapSize;
      makeShadowMap(shadowSize, shadowTex, shadowFbo);
      makeShadowMap(shadowSize, stillTex, stillFbo);
      stillKey.reset();
      dirty = {0, 0, shadowSize, shadowSize};
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glViewport(0, 0, shadowSize, shadowSize);
    shadow.use();
    shadow.set("uLightViewProj", s.lightViewProj);
    pass = &stats.shadow;
    if (stillKey != s.stillKey) {
      glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
      glClear(GL_DEPTH_BUFFER_BIT);
      drawCasters(s.still());
      stillKey = s.stillKey;
      ++stats.shadowRedraws;
      dirty = {0, 0, shadowSize, shadowSize};
    }
    shadowSampled = stillTex;
    if (!s.moving().empty()) {
      // The frame's map differs from the still one only where moving casters were
      // drawn into it since it was last copied whole: that, and where they go now,
      // is copied anew.
      const std::array<int, 4> none = {shadowSize, shadowSize, 0, 0};
      const std::array<int, 4> now =
          s.movingX1 > s.movingX0 ? std::array<int, 4>{s.movingX0, s.movingY0, s.movingX1, s.movingY1} : none;
      const std::array<int, 4> copy = {std::min(dirty[0], now[0]), std::min(dirty[1], now[1]),
                                       std::max(dirty[2], now[2]), std::max(dirty[3], now[3])};
      if (copy[2] > copy[0] && copy[3] > copy[1]) copyDepth(stillTex, stillFbo, shadowTex, shadowFbo, copy);
      dirty = now;
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glViewport(0, 0, shadowSize, shadowSize);
      drawCasters(s.moving());
      shadowSampled = shadowTex;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // Copies one depth map into another of the same size: a plain copy where the GL
  // has one, else a blit.
  void copyDepth(GLuint fromTex, GLuint fromFbo, GLuint toTex, GLuint toFbo, const std::array<int, 4>& r) {
    static const bool copyImage = epoxy_has_gl_extension("GL_ARB_copy_image");
    const int w = r[2] - r[0], h = r[3] - r[1];
    if (copyImage) {
      glCopyImageSubData(fromTex, GL_TEXTURE_2D, 0, r[0], r[1], 0, toTex, GL_TEXTURE_2D, 0, r[0], r[1], 0, w, h, 1);
      return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fromFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toFbo);
    glBlitFramebuffer(r[0], r[1], r[2], r[3], r[0], r[1], r[2], r[3], GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }

  void setSceneUniforms(const DrawList& f, const DrawView& v, bool withShadows) {
    SceneUniforms& u = sceneUniforms;
    const RenderSettings defaults;
    const RenderSettings& rs = f.settings ? *f.settings : defaults;
    u.viewProj = v.viewProj;
    u.lightViewProj = f.shadow.lightViewProj;
    u.sunDir = f.sun.direction;
    u.sunColor = f.sun.color;
    // The scenes' ambient colours were chosen for lighting in display values; in
    // linear light the same share of the light takes about twice their decoded value.
    constexpr float kAmbientScale = 1.8f;
    u.skyAmbient = srgbToLinear(rs.ambientColor) * kAmbientScale;
    u.groundAmbient = srgbToLinear(rs.ambientGroundColor) * kAmbientScale;
    u.camPos = v.position;
    // The minimap looks down from far above the ground: fog there would only veil the map.
    const bool fog = withShadows && rs.hasFog();
    u.fogColor = displayToFilmic(rs.fogColor);
    u.fog = fog ? Vec2(rs.fogStart, rs.fogEnd) : Vec2(0, 0);
    u.shadowTexel = shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f;
    const bool shadows = withShadows && f.shadow.on;
    const int taps = !shadows            ? 0
                     : f.shadow.taps >= 9 ? kShadows9
                     : f.shadow.taps >= 4 ? kShadows4
                     : f.shadow.taps >= 2 ? kShadows2
                                          : 0;
    frameFeatures = (shadows ? kShadows | taps : 0) | (fog ? kFog : 0);
    frameLights = withShadows ? std::clamp(f.quality.objectLights, 0, 4) : 0;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowSampled);
    glActiveTexture(GL_TEXTURE0);
    // Slot 0 and the unused ones: far away, black, a point light.
    for (std::size_t i = 0; i < kLightSlots; ++i) {
      u.lightPos[i] = glm::vec4(0, -1e4f, 0, 1);
      u.lightColor[i] = glm::vec4(0);
      u.lightDir[i] = glm::vec4(0, 0, 1, -2);
    }
    for (std::size_t i = 0; i < v.lights.size() && i + 1 < kLightSlots; ++i) {
      const ViewLight& l = v.lights[i];
      u.lightPos[i + 1] = glm::vec4(Vec3(l.position), 1 / (l.position.w * l.position.w));
      u.lightColor[i + 1] = l.color;
      u.lightDir[i + 1] = l.direction;
    }
    ++sceneStamp;
    meshKey = -1;
  }

  void drawSky(const DrawList& f, const DrawView& v) {
    const RenderSettings defaults;
    const RenderSettings& rs = f.settings ? *f.settings : defaults;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    sky.use();
    sky.set("uInvViewProj", glm::inverse(v.viewProj));
    sky.set("uTop", displayToFilmic(rs.skyTopColor));
    sky.set("uHorizon", displayToFilmic(rs.skyHorizonColor));
    sky.set("uFogColor", displayToFilmic(rs.fogColor));
    sky.set("uFogOn", rs.hasFog() ? 1 : 0);
    sky.set("uSunDir", f.sun.direction);
    sky.set("uSunColor", f.sun.color);
    sky.set("uCloudCover", std::clamp(rs.cloudCover, 0.0f, 1.0f));
    // The clouds drift with the game's clock, so that a picture is the same on every run.
    const float drift = static_cast<float>(std::fmod(engine.time() * 0.0015, 1.0));
    sky.set("uCloudOffset", Vec2(drift, drift * 0.35f));
    sky.set("uClouds", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, clouds.id);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
  }

  void drawSkidMarks(const std::vector<SkidVertex>& marks) {
    if (marks.empty()) return;
    static const Material kMark = [] {
      Material m;
      m.transparent = true;
      return m;
    }();
    bindMaterial(kMark, kVertexColor);
    glDisable(GL_CULL_FACE);  // a strip's winding follows the way the tyre went
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -2);
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(marks.size() * sizeof(SkidVertex)), marks.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    instanceAttribs(0);  // the identity
    glDrawArraysInstanced(GL_TRIANGLES, 0, static_cast<GLsizei>(marks.size()), 1);
    ++stats.drawCalls;
    ++stats.view.drawCalls;
    stats.view.triangles += static_cast<std::int64_t>(marks.size() / 3);
    stats.view.vertices += static_cast<std::int64_t>(marks.size());
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
  }

  void drawParticles(const DrawView& v, const std::vector<ParticleBillboard>& particles) {
    if (particles.empty()) return;
    particle.use();
    particle.set("uViewProj", v.viewProj);
    const glm::mat4 inv = glm::inverse(v.view);
    particle.set("uRight", Vec3(inv[0]));
    particle.set("uUp", Vec3(inv[1]));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particles.size() * sizeof(ParticleBillboard)),
                 particles.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(particles.size()));
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
  }

  // The main view (`full`: with shadows, skid marks and particles) or the minimap's.
  void drawView(const DrawList& f, const DrawView& v, bool full) {
    pass = full ? &stats.view : &stats.minimap;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The views are mirrored in X (see cameraView), which turns the windings round.
    glFrontFace(GL_CW);
    setSceneUniforms(f, v, full);
    glDisable(GL_BLEND);
    for (const DrawRun& r : v.opaque()) {
      bindMaterial(*r.material, 0, &r);
      drawRun(r);
    }
    // The sky after the opaque meshes, at the far plane: it shades only the pixels
    // they left uncovered.
    drawSky(f, v);
    meshKey = -1;
    if (full) drawSkidMarks(f.skidMarks);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawRun& r : v.transparent()) {
      bindMaterial(*r.material, 0, &r);
      drawRun(r);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    if (full) drawParticles(v, f.particles);
    glDisable(GL_BLEND);
  }

  // The minimap's top-down view into its own texture.
  void renderMinimap(const DrawList& f) {
    minimapTarget.ensure(kMinimapPixels, kMinimapPixels, 0, true);
    glBindFramebuffer(GL_FRAMEBUFFER, minimapTarget.fbo);
    glViewport(0, 0, kMinimapPixels, kMinimapPixels);
    glClearColor(0.2f, 0.22f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawView(f, *f.minimapView, false);
  }

  std::string textureKey(const Image& img) const {
    if (const Minimap* m = frame.minimap) {
      const SceneObject& o = img.object();
      if (&o == &m->object() || (m->root && &o == m->root.get())) return "#minimap";
    }
    return img.sprite;
  }

  void drawUI(int width, int height, GLuint target) {
    UISystem& uis = engine.system<UISystem>();
    uis.setScreenSize({static_cast<float>(width), static_cast<float>(height)});
    UIGeometrySources src;
    src.font = &font;
    src.boldFont = &bold;
    src.textureOf = [this](const Image& img) { return textureKey(img); };
    src.textureSize = [this](const std::string& key) {
      if (key == "#minimap") return Vec2(kMinimapPixels, kMinimapPixels);
      return textureNamed(key)->size;
    };
    buildUIGeometry(uis.frameLayout(), src, uiGeometry);
    if (uiGeometry.vertices.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ui.use();
    ui.set("uScreen", Vec2(static_cast<float>(width), static_cast<float>(height)));
    ui.set("uTex", 0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiGeometry.vertices.size() * sizeof(UIVertex)),
                 uiGeometry.vertices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const UIDrawRun& run : uiGeometry.runs) {
      bool alphaOnly = false;
      GLuint tex = white.id;
      if (run.texture == kFontTexture) {
        tex = fontTex.id;
        alphaOnly = true;
      } else if (run.texture == kBoldFontTexture) {
        tex = boldTex.id;
        alphaOnly = true;
      } else if (run.texture == "#minimap") {
        tex = minimapTarget.color;
      } else {
        tex = textureNamed(run.texture)->id;
      }
      ui.set("uAlphaOnly", alphaOnly ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, tex);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
      ++stats.uiDrawCalls;
      ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
  }

  // The view's picture drawn across the whole target by `pass` (edge smoothing,
  // scaling up or both), one full-screen triangle.
  void drawViewAcross(Program& pass, GLuint target, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    pass.use();
    pass.set("uScene", 0);
    if (&pass == &fxaaScaled)
      pass.set("uViewScale", Vec2(static_cast<float>(scene.width) / static_cast<float>(width),
                                  static_cast<float>(scene.height) / static_cast<float>(height)));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.color);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glEnable(GL_DEPTH_TEST);
  }

  // The minimap's picture is drawn again every kMinimapEvery frames (its view
  // costs llvmpipe several milliseconds in draw calls and vertices, for a
  // picture that moves little in a frame), and at once when it appears or for
  // a screenshot. Counted in frames, so a replay shows the same pictures.
  static constexpr int kMinimapEvery = 3;
  int minimapAge = -1;  // frames since its picture was drawn; -1: it was not shown last frame

  bool minimapDue(bool forCapture) {
    const bool due = forCapture || minimapAge < 0 || minimapAge + 1 >= kMinimapEvery || !minimapTarget.fbo;
    minimapAge = due ? 0 : minimapAge + 1;
    return due;
  }

  // One whole frame into `target` (0: the window) of width x height pixels.
  void renderTo(GLuint target, int width, int height) {
    DrawList& f = frame;
    buildDrawList(engine, width, height, f);
    uploadMeshes(f);
    if (f.shadow.on) renderShadowMap(f);
    if (!f.minimapView) {
      minimapAge = -1;
    } else if (minimapDue(target != 0)) {
      renderMinimap(f);
    }

    // At full resolution without multisampling or edge smoothing the view draws
    // straight into the target; otherwise into its own buffer, then smoothed,
    // scaled or resolved across.
    const QualityPreset& q = f.quality;
    const int sw = f.sceneWidth, sh = f.sceneHeight;
    const bool smooth = q.smoothEdges && f.main.has_value();
    const bool scaled = sw != width || sh != height;
    const int samples = !scaled && !smooth ? q.antiAliasing : 0;
    const bool direct = !scaled && samples == 0 && !smooth;
    if (direct) {
      scene.release();
    } else {
      // Multisampled, it is resolved by a blit; smoothed or scaled, drawn as a texture.
      scene.ensure(sw, sh, samples, samples == 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? target : scene.fbo);
    glViewport(0, 0, sw, sh);
    const RenderSettings* rs = f.settings;
    const Vec3 clear = rs ? rs->skyHorizonColor : Vec3(0.78f, 0.85f, 0.92f);
    const bool hasCamera = f.main.has_value();
    glClearColor(hasCamera ? clear.x : 0.05f, hasCamera ? clear.y : 0.05f, hasCamera ? clear.z : 0.06f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (hasCamera) drawView(f, *f.main, true);
    if (smooth) {
      drawViewAcross(scaled ? fxaaScaled : fxaa, target, width, height);
    } else if (!direct && samples > 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
      glBlitFramebuffer(0, 0, sw, sh, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                        sw == width && sh == height ? GL_NEAREST : GL_LINEAR);
    } else if (!direct) {
      drawViewAcross(present, target, width, height);
    }
    drawUI(width, height, target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
  }

  void render(int width, int height) {
    stats = RenderStats{};
    if (width <= 0 || height <= 0) return;
    if (pendingCapture) {
      const Capture c = *pendingCapture;
      pendingCapture.reset();
      const int k = std::clamp(c.superSize, 1, 8);
      const int cw = width * k, ch = height * k;
      capture.ensure(cw, ch, 0, false);
      renderTo(capture.fbo, cw, ch);
      std::vector<unsigned char> px(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch) * 4);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, capture.fbo);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
      flipRows(px, cw, ch);
      for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
      std::error_code ec;
      if (c.file.has_parent_path()) std::filesystem::create_directories(c.file.parent_path(), ec);
      lastCaptureWritten = writePng(c.file, px.data(), cw, ch);
      if (lastCaptureWritten) {
        engine.log().info("screenshot written to " + c.file.string() + " (" + std::to_string(cw) + "x" +
                          std::to_string(ch) + ")");
      } else {
        engine.log().error("screenshot could not be written to " + c.file.string());
      }
      capture.release();
      if (engine.system<UISystem>().screenSize() != Vec2(width, height))
        engine.system<UISystem>().setScreenSize({static_cast<float>(width), static_cast<float>(height)});
      stats = RenderStats{};
      renderTo(0, width, height);
    } else {
      renderTo(0, width, height);
    }
    lastWidth = width;
    lastHeight = height;
  }

  static void flipRows(std::vector<unsigned char>& px, int w, int h) {
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<unsigned char> tmp(row);
    for (int y = 0; y < h / 2; ++y) {
      unsigned char* a = px.data() + static_cast<std::size_t>(y) * row;
      unsigned char* b = px.data() + static_cast<std::size_t>(h - 1 - y) * row;
      std::memcpy(tmp.data(), a, row);
      std::memcpy(a, b, row);
      std::memcpy(b, tmp.data(), row);
    }
  }
};

GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  Impl* impl = impl_.get();
  engine.setScreenCaptureHandler([impl](const std::filesystem::path& file, int superSize) {
    if (file.empty() || superSize < 1) return false;
    impl->pendingCapture = Impl::Capture{file, superSize};
    return true;
  });
}

GlRenderer::~GlRenderer() { impl_->engine.setScreenCaptureHandler(nullptr); }

void GlRenderer::render(int width, int height) { impl_->render(width, height); }

const RenderStats& GlRenderer::stats() const { return impl_->stats; }

bool GlRenderer::lastCaptureWritten() const { return impl_->lastCaptureWritten; }

std::string GlRenderer::describeContext() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(renderer ? renderer : "?") + ", OpenGL " + (version ? version : "?");
}

void GlRenderer::finish() { glFinish(); }

bool GlRenderer::readPixels(std::vector<unsigned char>& rgba, int& width, int& height) {
  width = impl_->lastWidth;
  height = impl_->lastHeight;
  if (width <= 0 || height <= 0) return false;
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Impl::flipRows(rgba, width, height);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

bool writePng(const std::filesystem::path& file, const unsigned char* rgba, int width, int height) {
  // Encoded first, then written with every write checked: a full disk or a size
  // limit must not pass for a written file.
  std::vector<unsigned char> png;
  const auto append = [](void* to, void* data, int size) {
    auto* bytes = static_cast<const unsigned char*>(data);
    static_cast<std::vector<unsigned char>*>(to)->insert(static_cast<std::vector<unsigned char>*>(to)->end(), bytes,
                                                         bytes + size);
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba, width * 4)) return false;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  const bool wrote = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && wrote;
}

bool readPng(const std::filesystem::path& file, std::vector<unsigned char>& rgba, int& width, int& height) {
  int n = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &width, &height, &n, 4);
  if (!data) return false;
  rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace qm
