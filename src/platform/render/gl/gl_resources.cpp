/*
 * Wraps raw GL calls so that programs, meshes, textures and render targets can be built and freed
 * as small structs of object names, where 0 means not made yet. Meshes record their vertex layout
 * in a vertex array, and the per-instance attributes read from buffers the caller owns. Those
 * attributes can later be pointed at another offset without uploading the mesh again. Several
 * functions leave what they made bound, and their callers here rely on it.
 */
#include "platform/render/gl/gl_resources.h"

#include "platform/render/mesh_data.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qm::gl {

namespace {

// Throws `what` with the driver's log when the shader's or program's `status` is off.
void check(GLuint id, GLenum status, decltype(glGetShaderiv) getStatus, decltype(glGetShaderInfoLog) getLog,
           const char* what) {
  GLint ok = 0;
  getStatus(id, status, &ok);
  if (ok) return;
  // GL cuts a longer log to fit the buffer and ends it with a null, so only the tail is lost.
  char log[2048];
  getLog(id, sizeof log, nullptr, log);
  throw std::runtime_error(std::string(what) + log);
}

GLuint compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  check(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader did not compile: ");
  return s;
}

}  // namespace

void Program::build(const char* vs, const char* fs) {
  id = glCreateProgram();
  const GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(id, v);
  glAttachShader(id, f);
  glLinkProgram(id);
  // An attached shader is only marked for deletion here; GL frees it once the program is deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  check(id, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "shaders did not link: ");
}

// Asks the driver once per name and then answers from the map. A uniform that the program lacks is
// cached as -1, which glUniform calls ignore, so setting one is harmless.
GLint Program::loc(const char* name) {
  auto it = locations_.find(name);
  if (it != locations_.end()) return it->second;
  const GLint l = glGetUniformLocation(id, name);
  locations_.emplace(name, l);
  return l;
}

void uploadMesh(GpuMesh& g, const MeshData& m, GLuint instanceVbo, GLuint lightsVbo) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  // The vertex array records each attribute's buffer and layout, so every pointer call below must
  // come while it is bound and after its own buffer is bound.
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
  // With its array off, attribute 7 reads this constant, so meshes multiply by white. The constant
  // belongs to the context, not to the vertex array.
  glVertexAttrib4f(7, 1, 1, 1, 1);
  glBindBuffer(GL_ARRAY_BUFFER, lightsVbo);
  glEnableVertexAttribArray(8);
  glVertexAttribDivisor(8, 1);
  lightAttribs(0);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // A mat4 attribute takes four vec4 slots, 3 to 6; divisor 1 advances them once per instance
  // instead of once per vertex.
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(3 + i);
    glVertexAttribDivisor(3 + i, 1);
  }
  instanceAttribs(0);
  // The index buffer binding is stored in the vertex array itself, so it is made before the array
  // is unbound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(m.indices.size());
  g.vertices = static_cast<GLsizei>(m.vertices.size());
}

void freeMesh(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  // Zeroed names make a second call do nothing and let uploadMesh create the objects afresh.
  g = GpuMesh{};
}

bool hasBaseInstance() {
  // Asked once, at the first call, which therefore needs a current context.
  static const bool has = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_base_instance");
  return has;
}

void lightAttribs(std::size_t offset) {
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4), reinterpret_cast<const void*>(offset));
}

// Column i lies 16 * i bytes into its 64-byte matrix: starting at instance 5, offset 320 puts the
// columns at 320, 336, 352 and 368.
void instanceAttribs(std::size_t offset) {
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                          reinterpret_cast<const void*>(offset + i * sizeof(glm::vec4)));
}

namespace {

// Anisotropic filtering keeps roads and walls seen at a grazing angle sharp. A
// software rasteriser pays for every extra sample on every pixel, so it only
// applies on hardware.
float anisotropy() {
  if (!epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) return 1;
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string renderer = name ? name : "";
  if (renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos) return 1;
  GLfloat most = 1;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
  // A driver limit of 16 gives 4, a limit of 2 gives 2.
  return std::min(most, 4.0f);
}

}  // namespace

GLuint newTexture(GLenum internalFormat, int w, int h, GLenum format, GLenum type, const void* px, GLenum minFilter,
                  GLenum wrap) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Null pixels allocate storage with undefined contents, which suits a texture that is rendered
  // into.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, format, type, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
  return id;
}

Texture makeTexture(const unsigned char* px, int w, int h, GLenum format, bool mipmaps) {
  Texture t;
  // Rows are tightly packed. At GL's default alignment of 4, a one-channel image 5 texels wide
  // would be read as 8 bytes a row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  t.id = newTexture(format == GL_RED ? GL_R8 : GL_RGBA8, w, h, format, GL_UNSIGNED_BYTE, px,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  if (mipmaps) {
    // Works on the texture newTexture left bound; its mipmap filter needs the full chain before it
    // can be sampled.
    glGenerateMipmap(GL_TEXTURE_2D);
    if (const float a = anisotropy(); a > 1) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
  }
  t.size = {static_cast<float>(w), static_cast<float>(h)};
  return t;
}

namespace {

// A renderbuffer of w x h pixels (multisampled when samples > 0) attached to the
// bound framebuffer.
GLuint attachRenderbuffer(GLenum attachment, GLenum format, int w, int h, int samples) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  if (samples > 0) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
  return rb;
}

}  // namespace

void Target::release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  // Textures and renderbuffers have separate name spaces, so this flag must still describe the
  // colour object being deleted.
  if (colorIsTexture) {
    if (color) glDeleteTextures(1, &color);
  } else if (color) {
    glDeleteRenderbuffers(1, &color);
  }
  if (depth) glDeleteRenderbuffers(1, &depth);
  *this = Target{};
}

void Target::ensure(int w, int h, int s, bool texture) {
  // An unchanged target returns without binding anything, whereas a rebuilt one leaves its
  // framebuffer bound.
  if (fbo && w == width && h == height && s == samples && texture == colorIsTexture) return;
  // Comes before the new values are stored, because release reads the old colorIsTexture and
  // resets every field.
  release();
  width = w;
  height = h;
  samples = s;
  colorIsTexture = texture;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (texture) {
    // The colour texture has a single sample, so `s` must be 0 here: the depth buffer's sample
    // count has to match.
    color = newTexture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_LINEAR, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  } else {
    color = attachRenderbuffer(GL_COLOR_ATTACHMENT0, GL_RGBA8, w, h, s);
  }
  depth = attachRenderbuffer(GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT24, w, h, s);
}

}  // namespace qm::gl
