#include "platform/render/gl/gl_renderer.h"

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_data.h"
#include "platform/render/particle_system.h"
#include "platform/render/quality.h"
#include "platform/render/render_settings.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/road_renderer.h"
#include "platform/render/terrain_renderer.h"
#include "platform/render/ui_geometry.h"
#include "platform/physics/height_field_collider.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/minimap.h"
#include "platform/vehicle/skid_marks.h"

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace qm {

namespace {

// ---- shaders ------------------------------------------------------------------------

// Point and spot lights are worked out per vertex: llvmpipe pays for every
// instruction of the fragment shader on every pixel. The sun, its shadow, the
// texture and the fog (big ground triangles) stay per pixel.
constexpr const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec2 uTiling;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightDir[8];
out vec3 vNormal;
#ifdef HAS_TEX
out vec2 vUv;
#endif
#ifdef SHADOWS
out vec4 vLight;
#endif
#ifdef VERTEX_COLOR
out vec4 vColor;
#endif
#ifdef POINT_LIGHTS
out vec3 vPointLight;
#endif
#ifdef FOG
out vec3 vWorld;
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  // The cofactor matrix: the inverse transpose up to a factor, without a division.
  mat3 cof = mat3(cross(m[1].xyz, m[2].xyz), cross(m[2].xyz, m[0].xyz), cross(m[0].xyz, m[1].xyz));
  vec3 n = normalize(cof * aNormal);
  vNormal = n;
#ifdef HAS_TEX
  vUv = aUv * uTiling;
#endif
#ifdef SHADOWS
  vLight = uLightViewProj * w;
#endif
#ifdef VERTEX_COLOR
  vColor = aColor;
#endif
#ifdef POINT_LIGHTS
  vec3 add = vec3(0.0);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 d = uLightPos[i].xyz - w.xyz;
    float dist = length(d);
    vec3 l = d / max(dist, 1e-4);
    float fall = clamp(1.0 - dist / uLightPos[i].w, 0.0, 1.0);
    fall *= fall;
    if (uLightDir[i].w > -1.5) {
      float cosA = dot(-l, uLightDir[i].xyz);
      fall *= smoothstep(uLightDir[i].w, uLightDir[i].w + 0.05, cosA);
    }
    add += uLightColor[i].rgb * (abs(dot(n, l)) * 0.8 + 0.2) * fall;
  }
  vPointLight = add;
#endif
#ifdef FOG
  vWorld = w.xyz;
#endif
  gl_Position = uViewProj * w;
}
)";

// Built in variants (HAS_TEX, UNLIT, SHADOWS, SOFT, FOG defined or not): llvmpipe
// runs both sides of a branch under a mask, so a feature a draw does not use must
// not be in its shader at all.
constexpr const char* kMeshFS = R"(
in vec3 vNormal;
#ifdef HAS_TEX
in vec2 vUv;
#endif
#ifdef SHADOWS
in vec4 vLight;
#endif
#ifdef VERTEX_COLOR
in vec4 vColor;
#endif
#ifdef POINT_LIGHTS
in vec3 vPointLight;
#endif
#ifdef FOG
in vec3 vWorld;
#endif
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uCamPos;
out vec4 fragColor;
#ifdef SHADOWS
float shadowAt(float ndl) {
  vec3 p = vLight.xyz * 0.5 + 0.5;
  float bias = max(0.0025 * (1.0 - ndl), 0.0008);
#ifdef SOFT
  float s = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      s += texture(uShadow, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
  return s / 9.0;
#else
  return texture(uShadow, vec3(p.xy, p.z - bias));
#endif
}
#endif
void main() {
  vec4 base = uColor;
#ifdef VERTEX_COLOR
  base *= vColor;
#endif
#ifdef HAS_TEX
  base *= texture(uTex, vUv);
#endif
#ifdef UNLIT
  vec3 c = base.rgb + uEmissive;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = dot(n, -uSunDir);
  float sun = max(ndl, 0.0);
#ifdef SHADOWS
  sun *= shadowAt(ndl);
#endif
  vec3 light = uAmbient + uSunColor * sun;
#ifdef POINT_LIGHTS
  light += vPointLight;
#endif
  vec3 c = base.rgb * light + uEmissive;
#ifdef FOG
  c = mix(c, uFogColor, clamp((length(vWorld - uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0));
#endif
#endif
  fragColor = vec4(c, base.a);
}
)";

constexpr const char* kShadowVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0); }
)";

constexpr const char* kShadowFS = R"(#version 330 core
void main() {}
)";

constexpr const char* kSkyVS = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform int uFogOn;
out vec4 fragColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  float t = clamp(d.y, 0.0, 1.0);
  vec3 c = mix(uHorizon, uTop, sqrt(t));
  if (d.y < 0.0) c = uHorizon * 0.92;
  if (uFogOn != 0) c = mix(c, uFogColor, clamp(1.0 - d.y * 6.0, 0.0, 1.0) * 0.6);
  fragColor = vec4(c, 1.0);
}
)";

constexpr const char* kParticleVS = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 p = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPosSize.w;
  vCorner = aCorner;
  vColor = iColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

constexpr const char* kParticleFS = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float r = length(vCorner) * 2.0;
  float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
  if (a < 0.003) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

constexpr const char* kUiVS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaOnly;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUv);
  if (uAlphaOnly != 0) t = vec4(1.0, 1.0, 1.0, t.r);
  fragColor = vColor * t;
}
)";

GLuint compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader did not compile: ") + log);
  }
  return s;
}

class Program {
 public:
  void build(const char* vs, const char* fs) {
    id = glCreateProgram();
    const GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetProgramInfoLog(id, sizeof log, nullptr, log);
      throw std::runtime_error(std::string("shaders did not link: ") + log);
    }
  }
  GLint loc(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    const GLint l = glGetUniformLocation(id, name);
    locations_.emplace(name, l);
    return l;
  }
  void use() const { glUseProgram(id); }
  void set(const char* n, int v) { glUniform1i(loc(n), v); }
  void set(const char* n, float v) { glUniform1f(loc(n), v); }
  void set(const char* n, Vec2 v) { glUniform2f(loc(n), v.x, v.y); }
  void set(const char* n, Vec3 v) { glUniform3f(loc(n), v.x, v.y, v.z); }
  void set(const char* n, Vec4 v) { glUniform4f(loc(n), v.x, v.y, v.z, v.w); }
  void set(const char* n, const glm::mat4& m) { glUniformMatrix4fv(loc(n), 1, GL_FALSE, glm::value_ptr(m)); }
  GLuint id = 0;

 private:
  std::map<std::string, GLint, std::less<>> locations_;
};

// ---- meshes, textures, targets ----------------------------------------------------

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  float radius = 0;
  std::uint64_t version = 0;  // of the data it was built from (roads, terrain)
};

void uploadMesh(GpuMesh& g, const MeshData& m, GLuint instanceVbo) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
  glDisableVertexAttribArray(7);
  glVertexAttrib4f(7, 1, 1, 1, 1);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(3 + i);
    glVertexAttribDivisor(3 + i, 1);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(m.indices.size());
  g.radius = m.radius;
}

void freeMesh(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  g = GpuMesh{};
}

// Points the instance attributes of the bound VAO at `offset` in the bound buffer.
void instanceAttribs(std::size_t offset) {
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                          reinterpret_cast<const void*>(offset + i * sizeof(glm::vec4)));
}

struct Texture {
  GLuint id = 0;
  Vec2 size{0, 0};
};

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0, samples = 0;
  bool colorIsTexture = false;

  void release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colorIsTexture) {
      if (color) glDeleteTextures(1, &color);
    } else if (color) {
      glDeleteRenderbuffers(1, &color);
    }
    if (depth) glDeleteRenderbuffers(1, &depth);
    *this = Target{};
  }
  // Colour as a renderbuffer (or a texture to sample), with a depth buffer.
  void ensure(int w, int h, int s, bool texture) {
    if (fbo && w == width && h == height && s == samples && texture == colorIsTexture) return;
    release();
    width = w;
    height = h;
    samples = s;
    colorIsTexture = texture;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (texture) {
      glGenTextures(1, &color);
      glBindTexture(GL_TEXTURE_2D, color);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    } else {
      glGenRenderbuffers(1, &color);
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      if (s > 0) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
      } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
      }
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    }
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    if (s > 0) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
};

// ---- what a view draws -------------------------------------------------------------

struct Batch {
  GpuMesh* mesh = nullptr;
  const Material* material = nullptr;
  bool castShadows = true;
  std::vector<glm::mat4> models;
  std::size_t offset = 0;  // in the instance buffer (bytes)
  float nearest = 1e30f, farthest = 0;
  float largest = 0;  // radius of its biggest object (m)
};

struct View {
  glm::mat4 view{1}, proj{1}, viewProj{1};
  Vec3 position{0, 0, 0};
  Vec3 forward{0, 0, 1};
  const Camera* camera = nullptr;
  float farClip = 1000;
  std::vector<Batch> batches;  // opaque first, then transparent back to front
  std::size_t firstTransparent = 0;
};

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

struct Particle {
  Vec3 position, velocity;
  float age = 0, life = 1;
};

struct ParticleState {
  std::vector<Particle> particles;
  float carry = 0;
  std::minstd_rand rng;
};

std::uint64_t hashFloats(const float* f, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(f);
  for (std::size_t i = 0; i < n * sizeof(float); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

}  // namespace

// ---- the renderer -------------------------------------------------------------------

struct GlRenderer::Impl : public EngineSystem {
  Engine& engine;
  RenderStats stats;
  Program shadow, sky, particle, ui;
  // Mesh shader variants by feature bits, built on first use.
  enum : int { kTex = 1, kUnlit = 2, kShadows = 4, kSoft = 8, kFog = 16, kVertexColor = 32, kPointLights = 64 };
  std::map<int, Program> meshPrograms;
  Program* mesh = nullptr;  // the variant in use
  int meshKey = -1;
  int frameFeatures = 0;  // shadows, soft and fog of the view being drawn
  struct SceneUniforms {
    glm::mat4 viewProj{1}, lightViewProj{1};
    Vec3 sunDir{0, -1, 0}, sunColor{1, 1, 1}, ambient{0.35f, 0.38f, 0.42f}, camPos{0, 0, 0}, fogColor{0, 0, 0};
    Vec2 fog{0, 0};
    float shadowTexel = 0;
    int lightCount = 0;
    glm::vec4 lightPos[8], lightColor[8], lightDir[8];
  } sceneUniforms;
  std::uint64_t sceneStamp = 0;
  std::map<int, std::uint64_t> programStamp;
  GLuint instanceVbo = 0;
  std::vector<glm::mat4> instanceData;
  std::map<std::string, GpuMesh, std::less<>> meshes;  // primitives and files
  std::unordered_map<const Component*, GpuMesh> ownMeshes;  // roads and terrain
  std::set<std::string, std::less<>> warnedMeshes;
  std::map<std::string, Texture, std::less<>> textures;
  std::set<std::string, std::less<>> warnedTextures;
  Texture white;
  Texture fontTex, boldTex;
  FontAtlas font, bold;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  Target scene, minimapTarget, capture;
  GLuint dynVao = 0, dynVbo = 0;             // skid marks
  GLuint particleVao = 0, cornerVbo = 0, particleVbo = 0;
  GLuint uiVao = 0, uiVbo = 0;
  GLuint skyVao = 0;
  std::unordered_map<const ParticleSystem*, ParticleState> particleStates;
  std::uint32_t particleSeed = 1;
  UIGeometry uiGeometry;
  const Minimap* minimapShown = nullptr;
  struct Capture {
    std::filesystem::path file;
    int superSize = 1;
  };
  std::optional<Capture> pendingCapture;
  bool lastCaptureWritten = false;
  glm::mat4 lightViewProj{1};
  bool shadowsOn = false;
  bool softShadows = false;
  int lastWidth = 0, lastHeight = 0;

  explicit Impl(Engine& e) : engine(e) {
    shadow.build(kShadowVS, kShadowFS);
    sky.build(kSkyVS, kSkyFS);
    particle.build(kParticleVS, kParticleFS);
    ui.build(kUiVS, kUiFS);
    glGenBuffers(1, &instanceVbo);
    const unsigned char px[4] = {255, 255, 255, 255};
    white = makeTexture(px, 1, 1, GL_RGBA, false);
    loadFonts();
    buildDynamicBuffers();
    engine.addSystem(this);
  }

  ~Impl() override {
    engine.removeSystem(this);
    for (auto& [name, m] : meshes) freeMesh(m);
    for (auto& [c, m] : ownMeshes) freeMesh(m);
    for (auto& [name, t] : textures) glDeleteTextures(1, &t.id);
    for (Texture* t : {&white, &fontTex, &boldTex}) {
      if (t->id) glDeleteTextures(1, &t->id);
    }
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    scene.release();
    minimapTarget.release();
    capture.release();
    GLuint buffers[] = {instanceVbo, dynVbo, cornerVbo, particleVbo, uiVbo};
    glDeleteBuffers(5, buffers);
    GLuint arrays[] = {dynVao, particleVao, uiVao, skyVao};
    glDeleteVertexArrays(4, arrays);
    for (Program* p : {&shadow, &sky, &particle, &ui}) glDeleteProgram(p->id);
    for (auto& [key, p] : meshPrograms) glDeleteProgram(p.id);
  }

  // Drop what was kept for a component that goes away.
  void componentInactive(Component& c) override {
    if (auto it = ownMeshes.find(&c); it != ownMeshes.end()) {
      freeMesh(it->second);
      ownMeshes.erase(it);
    }
    if (auto* ps = dynamic_cast<ParticleSystem*>(&c)) particleStates.erase(ps);
    if (minimapShown == &c) minimapShown = nullptr;
  }
  void sceneUnloading() override {
    for (auto& [c, m] : ownMeshes) freeMesh(m);
    ownMeshes.clear();
    particleStates.clear();
    minimapShown = nullptr;
  }

  Texture makeTexture(const unsigned char* px, int w, int h, GLenum format, bool mipmaps) {
    Texture t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    t.size = {static_cast<float>(w), static_cast<float>(h)};
    return t;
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
    glBindVertexArray(0);
  }

  // ---- assets ----------------------------------------------------------------------

  GpuMesh* meshNamed(const std::string& name) {
    if (auto it = meshes.find(name); it != meshes.end()) return it->second.count ? &it->second : nullptr;
    std::optional<MeshData> data = primitiveMesh(name);
    if (!data && (name.ends_with(".glb") || name.ends_with(".gltf"))) {
      try {
        data = loadGltfMesh(safeContentPath(name), engine.config().contentDir);
      } catch (const std::exception& e) {
        engine.log().warning(std::string("mesh drawn as a box: ") + e.what());
      }
    } else if (!data && warnedMeshes.emplace(name).second) {
      engine.log().warning("unknown mesh '" + name + "', drawn as a box");
    }
    if (!data) data = primitiveMesh("box");
    GpuMesh g;
    if (!data->indices.empty()) uploadMesh(g, *data, instanceVbo);
    return &(meshes[name] = g);
  }

  std::filesystem::path safeContentPath(const std::string& rel) const {
    const std::filesystem::path p(rel);
    if (p.is_absolute() || std::any_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; }))
      throw DataError("'" + rel + "' is not a path inside the content directory");
    return engine.config().contentDir / p;
  }

  const Texture* textureNamed(const std::string& name) {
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

  GpuMesh* roadMeshFor(const RoadRenderer& r) {
    std::uint64_t v = hashFloats(&r.width, 1);
    if (!r.points.empty()) v = hashFloats(&r.points[0].x, r.points.size() * 3, v);
    v = v * 31 + (r.closed ? 1 : 0);
    GpuMesh& g = ownMeshes[&r];
    if (!g.vao || g.version != v) {
      uploadMesh(g, roadMesh(r.points, r.width, r.closed), instanceVbo);
      g.version = v;
    }
    return g.count ? &g : nullptr;
  }

  GpuMesh* terrainMeshFor(const TerrainRenderer& t) {
    const HeightFieldCollider* hf = t.object().getComponent<HeightFieldCollider>();
    if (!hf) return nullptr;
    const std::vector<float>& h = hf->heights();
    const Vec3 c = hf->center();
    float head[5] = {static_cast<float>(hf->columns()), static_cast<float>(hf->rows()), hf->spacing(), c.x, c.z};
    std::uint64_t v = hashFloats(head, 5);
    if (!h.empty()) v = hashFloats(h.data(), h.size(), v);
    GpuMesh& g = ownMeshes[&t];
    if (!g.vao || g.version != v) {
      uploadMesh(g, terrainMesh(hf->columns(), hf->rows(), hf->spacing(), h, {c.x, c.y, c.z}), instanceVbo);
      g.version = v;
    }
    return g.count ? &g : nullptr;
  }

  // ---- collecting a view --------------------------------------------------------------

  void collect(View& v, const QualityPreset& q, bool allLayers) {
    MaterialSystem& mats = engine.system<MaterialSystem>();
    std::map<std::tuple<GpuMesh*, const Material*, bool>, std::size_t> index;
    const Frustum frustum(v.viewProj);
    auto add = [&](GpuMesh* m, const Material& mat, const glm::mat4& model, bool casts, int layer) {
      if (!m) return;
      const Vec3 centre(model[3]);
      const float radius = m->radius * maxScale(model);
      const float d = glm::length(centre - v.position);
      if (!allLayers && v.camera) {
        float cull = v.camera->layerCullDistance(layer);
        cull = (cull > 0 ? cull : v.camera->farClip) * q.drawDistance;
        if (d - radius > cull) return;
      }
      if (!frustum.sphereVisible(centre, radius)) return;
      const auto key = std::make_tuple(m, &mat, casts);
      auto it = index.find(key);
      if (it == index.end()) {
        it = index.emplace(key, v.batches.size()).first;
        Batch b;
        b.mesh = m;
        b.material = &mat;
        b.castShadows = casts;
        v.batches.push_back(std::move(b));
      }
      Batch& b = v.batches[it->second];
      b.models.push_back(model);
      b.nearest = std::min(b.nearest, d);
      b.farthest = std::max(b.farthest, d);
      b.largest = std::max(b.largest, radius);
    };
    for (MeshRenderer* r : engine.findObjectsOfType<MeshRenderer>()) {
      if (!r->isActive() || r->mesh.empty()) continue;
      const SceneObject& o = r->object();
      glm::mat4 model = o.worldMatrix();
      if (r->offset != Vec3(0, 0, 0)) model = glm::translate(model, r->offset);
      if (r->size != Vec3(1, 1, 1)) model = glm::scale(model, r->size);
      add(meshNamed(r->mesh), mats.resolve(r->material), model, r->castShadows, o.layer());
    }
    for (RoadRenderer* r : engine.findObjectsOfType<RoadRenderer>()) {
      if (r->isActive()) add(roadMeshFor(*r), mats.resolve(r->material), r->object().worldMatrix(), false, r->object().layer());
    }
    for (TerrainRenderer* t : engine.findObjectsOfType<TerrainRenderer>()) {
      if (t->isActive()) add(terrainMeshFor(*t), mats.resolve(t->material), t->object().worldMatrix(), true, t->object().layer());
    }
    std::stable_partition(v.batches.begin(), v.batches.end(), [](const Batch& b) { return !b.material->transparent; });
    v.firstTransparent = static_cast<std::size_t>(
        std::count_if(v.batches.begin(), v.batches.end(), [](const Batch& b) { return !b.material->transparent; }));
    // Opaque batches roughly front to back, the ground-sized ones (ground, roads,
    // terrain) last, so the depth test spares shading the pixels they would lose.
    // Among those, the smaller first: roads, lawns and yards lie on top of the
    // plane or terrain under them, and drawn before it they keep it from shading
    // the pixels they cover (a batch's centre says little about how near it is).
    auto ground = [](const Batch& b) { return b.largest > 40.0f; };
    std::stable_sort(v.batches.begin(), v.batches.begin() + static_cast<std::ptrdiff_t>(v.firstTransparent),
                     [&](const Batch& a, const Batch& b) {
                       if (ground(a) != ground(b)) return ground(b);
                       if (ground(a) && a.largest != b.largest) return a.largest < b.largest;
                       return a.nearest < b.nearest;
                     });
    std::stable_sort(v.batches.begin() + static_cast<std::ptrdiff_t>(v.firstTransparent), v.batches.end(),
                     [](const Batch& a, const Batch& b) { return a.farthest > b.farthest; });
    for (Batch& b : v.batches) {
      b.offset = instanceData.size() * sizeof(glm::mat4);
      instanceData.insert(instanceData.end(), b.models.begin(), b.models.end());
    }
  }

  // ---- lights ------------------------------------------------------------------------

  struct Sun {
    Vec3 direction = glm::normalize(Vec3(0.35f, -0.8f, 0.5f));
    Vec3 color{1, 1, 1};
    bool shadows = false;
  };

  Sun findSun(std::vector<Light*>& others) {
    Sun sun;
    bool found = false;
    for (Light* l : engine.findObjectsOfType<Light>()) {
      if (!l->isActive()) continue;
      if (l->type == LightType::Directional) {
        if (found) continue;
        found = true;
        sun.direction = glm::normalize(l->object().forward());
        sun.color = l->color * l->intensity;
        sun.shadows = l->castShadows;
      } else {
        others.push_back(l);
      }
    }
    if (!found) sun.color = {0.9f, 0.9f, 0.85f};
    return sun;
  }

  // ---- drawing a view ----------------------------------------------------------------

  // Uses the variant for `key`, giving it the view's uniforms once per view.
  void useMesh(int key) {
    if (key != meshKey) {
      auto it = meshPrograms.find(key);
      if (it == meshPrograms.end()) {
        std::string defines = "#version 330 core\n";
        if (key & kTex) defines += "#define HAS_TEX 1\n";
        if (key & kUnlit) defines += "#define UNLIT 1\n";
        if (key & kShadows) defines += "#define SHADOWS 1\n";
        if (key & kSoft) defines += "#define SOFT 1\n";
        if (key & kFog) defines += "#define FOG 1\n";
        if (key & kVertexColor) defines += "#define VERTEX_COLOR 1\n";
        if (key & kPointLights) defines += "#define POINT_LIGHTS 1\n";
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
    mesh->set("uAmbient", u.ambient);
    mesh->set("uCamPos", u.camPos);
    mesh->set("uFogColor", u.fogColor);
    mesh->set("uFog", u.fog);
    mesh->set("uShadowTexel", u.shadowTexel);
    mesh->set("uTex", 0);
    mesh->set("uShadow", 1);
    mesh->set("uLightCount", u.lightCount);
    if (u.lightCount > 0) {
      glUniform4fv(mesh->loc("uLightPos"), u.lightCount, glm::value_ptr(u.lightPos[0]));
      glUniform4fv(mesh->loc("uLightColor"), u.lightCount, glm::value_ptr(u.lightColor[0]));
      glUniform4fv(mesh->loc("uLightDir"), u.lightCount, glm::value_ptr(u.lightDir[0]));
    }
  }

  void bindMaterial(const Material& m, int extra = 0) {
    const Texture* t = m.texture.empty() ? nullptr : textureNamed(m.texture);
    const int tex = t && t != &white ? kTex : 0;
    useMesh((m.unlit ? kUnlit : frameFeatures) | tex | extra);
    mesh->set("uColor", m.color);
    mesh->set("uEmissive", m.emissive);
    mesh->set("uTiling", m.tiling);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t ? t->id : white.id);
  }

  void drawBatch(const Batch& b) {
    glBindVertexArray(b.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    instanceAttribs(b.offset);
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.models.size()));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(b.models.size());
  }

  void renderShadowMap(const View& v, const Sun& sun, const QualityPreset& q) {
    shadowsOn = sun.shadows && q.shadowMapSize > 0;
    softShadows = q.softShadows;
    if (!shadowsOn) return;
    if (shadowSize != q.shadowMapSize) {
      if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
      if (shadowTex) glDeleteTextures(1, &shadowTex);
      shadowSize = q.shadowMapSize;
      glGenTextures(1, &shadowTex);
      glBindTexture(GL_TEXTURE_2D, shadowTex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                   nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // Outside the map is lit: the border is at the far plane.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
      const float border[4] = {1, 1, 1, 1};
      glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      glGenFramebuffers(1, &shadowFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
      glDrawBuffer(GL_NONE);
      glReadBuffer(GL_NONE);
    }
    // An ortho box around the part of the view near the camera, snapped to texels.
    const float extent = 45.0f;
    Vec3 focus = v.position + v.forward * (extent * 0.6f);
    const Vec3 up = std::abs(sun.direction.y) > 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(Vec3(0, 0, 0), sun.direction, up);
    Vec3 ls = Vec3(lightView * glm::vec4(focus, 1));
    const float texel = 2 * extent / static_cast<float>(shadowSize);
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    focus = Vec3(glm::inverse(lightView) * glm::vec4(ls, 1));
    lightView = glm::lookAt(focus - sun.direction * 150.0f, focus, up);
    lightViewProj = glm::ortho(-extent, extent, -extent, extent, 1.0f, 300.0f) * lightView;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    shadow.use();
    shadow.set("uLightViewProj", lightViewProj);
    // The casters are the view's own batches: a caster just behind the camera may
    // miss its shadow, which the box's placement ahead of the camera keeps rare.
    for (std::size_t i = 0; i < v.firstTransparent; ++i) {
      if (v.batches[i].castShadows) drawBatch(v.batches[i]);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  void setSceneUniforms(const View& v, const Sun& sun, const std::vector<Light*>& others, const RenderSettings* rs,
                        bool withShadows) {
    SceneUniforms& u = sceneUniforms;
    u.viewProj = v.viewProj;
    u.lightViewProj = lightViewProj;
    u.sunDir = sun.direction;
    u.sunColor = sun.color;
    u.ambient = rs ? rs->ambientColor : Vec3(0.35f, 0.38f, 0.42f);
    u.camPos = v.position;
    const bool fog = rs && rs->hasFog();
    u.fogColor = rs ? rs->fogColor : Vec3(0);
    u.fog = fog ? Vec2(rs->fogStart, rs->fogEnd) : Vec2(0, 0);
    u.shadowTexel = shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f;
    const bool shadows = withShadows && shadowsOn;
    frameFeatures = (shadows ? kShadows : 0) | (shadows && softShadows ? kSoft : 0) | (fog ? kFog : 0) |
                    (others.empty() ? 0 : kPointLights);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex ? shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);
    // The nearest point and spot lights.
    std::vector<Light*> near = others;
    std::sort(near.begin(), near.end(), [&](Light* a, Light* b) {
      return glm::length(a->object().position() - v.position) < glm::length(b->object().position() - v.position);
    });
    if (near.size() > 8) near.resize(8);
    for (std::size_t i = 0; i < near.size(); ++i) {
      const Light& l = *near[i];
      u.lightPos[i] = glm::vec4(l.object().position(), std::max(l.range, 0.01f));
      u.lightColor[i] = glm::vec4(l.color * l.intensity, 1);
      u.lightDir[i] = glm::vec4(l.object().forward(), l.type == LightType::Spot
                                                        ? std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) / 2))
                                                        : -2.0f);
    }
    u.lightCount = static_cast<int>(near.size());
    ++sceneStamp;
    meshKey = -1;
  }

  void drawSky(const View& v, const RenderSettings* rs) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    sky.use();
    sky.set("uInvViewProj", glm::inverse(v.viewProj));
    sky.set("uTop", rs ? rs->skyTopColor : Vec3(0.32f, 0.52f, 0.82f));
    sky.set("uHorizon", rs ? rs->skyHorizonColor : Vec3(0.78f, 0.85f, 0.92f));
    sky.set("uFogColor", rs ? rs->fogColor : Vec3(0));
    sky.set("uFogOn", rs && rs->hasFog() ? 1 : 0);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
  }

  void drawSkidMarks() {
    std::vector<float> data;
    for (SkidMarks* s : engine.findObjectsOfType<SkidMarks>()) {
      if (!s->isActive()) continue;
      const auto& seg = s->segments();
      for (std::int32_t i = 0; i < s->count(); ++i) {
        if (!s->continues(i)) continue;
        const SkidSegment& b = seg[static_cast<std::size_t>(i)];
        const SkidSegment& a = seg[static_cast<std::size_t>(b.previous)];
        const float ia = std::clamp(a.intensity, 0.0f, 1.0f) * 0.85f, ib = std::clamp(b.intensity, 0.0f, 1.0f) * 0.85f;
        auto vtx = [&](Vec3 p, Vec3 n, float alpha) {
          data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, 0, 0, 0.08f, 0.08f, 0.08f, alpha});
        };
        vtx(a.left, a.normal, ia);
        vtx(b.left, b.normal, ib);
        vtx(b.right, b.normal, ib);
        vtx(a.left, a.normal, ia);
        vtx(b.right, b.normal, ib);
        vtx(a.right, a.normal, ia);
      }
    }
    if (data.empty()) return;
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
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    instanceAttribs(identityOffset);
    glDrawArraysInstanced(GL_TRIANGLES, 0, static_cast<GLsizei>(data.size() / 12), 1);
    ++stats.drawCalls;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
  }
  std::size_t identityOffset = 0;

  void stepParticles(float dt, bool emit) {
    for (ParticleSystem* ps : engine.findObjectsOfType<ParticleSystem>()) {
      auto it = particleStates.find(ps);
      if (it == particleStates.end()) {
        if (!ps->isPlaying()) continue;
        it = particleStates.emplace(ps, ParticleState{}).first;
        it->second.rng.seed(particleSeed++);
      }
      ParticleState& st = it->second;
      for (Particle& p : st.particles) {
        p.age += dt;
        p.velocity.y -= ps->gravity * dt;
        p.position += p.velocity * dt;
      }
      std::erase_if(st.particles, [](const Particle& p) { return p.age >= p.life; });
      if (!emit || !ps->isPlaying() || !ps->emission || !ps->isActive() || !(ps->rate > 0)) continue;
      st.carry += ps->rate * dt;
      std::uniform_real_distribution<float> u(0, 1);
      const SceneObject& o = ps->object();
      const Vec3 origin = o.position();
      const Quat rot = o.rotation();
      while (st.carry >= 1 && st.particles.size() < 2000) {
        st.carry -= 1;
        const float a = glm::radians(ps->spread) * std::sqrt(u(st.rng));
        const float b = 6.2831853f * u(st.rng);
        const Vec3 local(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b));
        Particle p;
        p.position = origin;
        p.velocity = rot * local * ps->startSpeed * (0.7f + 0.6f * u(st.rng));
        p.life = std::max(0.05f, ps->lifetime * (0.8f + 0.4f * u(st.rng)));
        st.particles.push_back(p);
      }
      if (st.carry > 1) st.carry = 0;
    }
  }

  void drawParticles(const View& v) {
    std::vector<float> data;
    for (auto& [ps, st] : particleStates) {
      for (const Particle& p : st.particles) {
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        const float size = ps->startSize + (ps->endSize - ps->startSize) * t;
        const Vec4 c = ps->startColor + (ps->endColor - ps->startColor) * t;
        data.insert(data.end(), {p.position.x, p.position.y, p.position.z, size, c.r, c.g, c.b, c.a});
      }
    }
    if (data.empty()) return;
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
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(data.size() / 8));
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
  }

  void drawView(const View& v, const Sun& sun, const std::vector<Light*>& others, const RenderSettings* rs,
                bool full, const QualityPreset& q) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The views are mirrored in X (see cameraView), which turns the windings round.
    glFrontFace(GL_CW);
    setSceneUniforms(v, sun, others, rs, full);
    glDisable(GL_BLEND);
    for (std::size_t i = 0; i < v.firstTransparent; ++i) {
      bindMaterial(*v.batches[i].material);
      drawBatch(v.batches[i]);
    }
    // The sky after the opaque meshes, at the far plane: it shades only the pixels
    // they left uncovered.
    drawSky(v, rs);
    meshKey = -1;
    if (full) drawSkidMarks();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (std::size_t i = v.firstTransparent; i < v.batches.size(); ++i) {
      bindMaterial(*v.batches[i].material);
      drawBatch(v.batches[i]);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    if (full && q.particles) drawParticles(v);
    glDisable(GL_BLEND);
  }

  bool cameraView(View& v, float aspect, const QualityPreset& q) {
    const Camera* cam = mainCamera(engine);
    if (!cam) {
      for (Camera* c : engine.findObjectsOfType<Camera>()) {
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
    // The view is mirrored in X by lookAt's right-handed frame; flip it back so +X
    // stays on the right of the screen.
    v.proj = glm::scale(glm::mat4(1), Vec3(-1, 1, 1)) *
             glm::perspective(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)), aspect, nearClip, v.farClip);
    v.viewProj = v.proj * v.view;
    return true;
  }

  // The minimap's top-down view into its own texture.
  void renderMinimap(const Sun& sun, const std::vector<Light*>& others, const RenderSettings* rs,
                     const QualityPreset& q) {
    minimapShown = nullptr;
    for (Minimap* m : engine.findObjectsOfType<Minimap>()) {
      if (!m->isActive() || !m->target) continue;
      minimapShown = m;
      break;
    }
    if (!minimapShown) return;
    const Minimap& m = *minimapShown;
    const Vec3 centre = m.target->position();
    Vec3 up(0, 0, 1);
    if (m.rotateWithTarget) {
      Vec3 f = m.target->forward();
      f.y = 0;
      if (glm::length(f) > 1e-4f) up = glm::normalize(f);
    }
    View v;
    v.position = centre + Vec3(0, 200, 0);
    v.forward = {0, -1, 0};
    v.view = glm::lookAt(v.position, centre, up);
    const float r = std::max(m.range, 1.0f);
    v.proj = glm::scale(glm::mat4(1), Vec3(-1, 1, 1)) * glm::ortho(-r, r, -r, r, 1.0f, 400.0f);
    v.viewProj = v.proj * v.view;
    collect(v, q, true);
    uploadInstances();
    minimapTarget.ensure(256, 256, 0, true);
    glBindFramebuffer(GL_FRAMEBUFFER, minimapTarget.fbo);
    glViewport(0, 0, 256, 256);
    glClearColor(0.2f, 0.22f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawView(v, sun, others, rs, false, q);
  }

  void uploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(glm::mat4)),
                 instanceData.data(), GL_STREAM_DRAW);
  }

  std::string textureKey(const Image& img) {
    if (minimapShown) {
      const SceneObject& o = img.object();
      if (&o == &minimapShown->object() || (minimapShown->root && &o == minimapShown->root.get())) return "#minimap";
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
      if (key == "#minimap") return Vec2(256, 256);
      return textureNamed(key)->size;
    };
    buildUIGeometry(uis.layout(), src, uiGeometry);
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

  // One whole frame into `target` (0: the window) of width x height pixels.
  void renderTo(GLuint target, int width, int height, float dt, bool stepSimulation) {
    const QualityPreset q = qualityPreset(engine.device().qualityLevel);
    instanceData.clear();
    instanceData.push_back(glm::mat4(1));  // the identity, for one-off geometry
    identityOffset = 0;
    std::vector<Light*> others;
    const Sun sun = findSun(others);
    const RenderSettings* rs = activeRenderSettings(engine);
    if (stepSimulation) stepParticles(dt, true);

    const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * q.resolutionScale)));
    const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * q.resolutionScale)));
    View v;
    const bool hasCamera = cameraView(v, static_cast<float>(width) / static_cast<float>(height), q);
    if (hasCamera) collect(v, q, false);
    uploadInstances();
    if (hasCamera) renderShadowMap(v, sun, q);
    renderMinimap(sun, others, rs, q);
    if (hasCamera) {
      // The minimap's collection has gone into the same buffer after the view's.
      uploadInstances();
    }

    // At full resolution without multisampling the view draws straight into the
    // target; otherwise into its own buffer, then scaled or resolved across.
    const int samples = q.resolutionScale == 1.0f ? q.antiAliasing : 0;
    const bool direct = sw == width && sh == height && samples == 0;
    if (direct) {
      scene.release();
    } else {
      scene.ensure(sw, sh, samples, false);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? target : scene.fbo);
    glViewport(0, 0, sw, sh);
    const Vec3 clear = rs ? rs->skyHorizonColor : Vec3(0.78f, 0.85f, 0.92f);
    glClearColor(hasCamera ? clear.x : 0.05f, hasCamera ? clear.y : 0.05f, hasCamera ? clear.z : 0.06f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (hasCamera) drawView(v, sun, others, rs, true, q);
    if (!direct) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
      glBlitFramebuffer(0, 0, sw, sh, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                        sw == width && sh == height ? GL_NEAREST : GL_LINEAR);
    }
    drawUI(width, height, target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
  }

  void render(int width, int height) {
    stats = RenderStats{};
    if (width <= 0 || height <= 0) return;
    const float dt = static_cast<float>(engine.clock().deltaTime);
    if (pendingCapture) {
      const Capture c = *pendingCapture;
      pendingCapture.reset();
      const int k = std::clamp(c.superSize, 1, 8);
      const int cw = width * k, ch = height * k;
      capture.ensure(cw, ch, 0, false);
      renderTo(capture.fbo, cw, ch, dt, true);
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
      renderTo(0, width, height, 0, false);
    } else {
      renderTo(0, width, height, dt, true);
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
