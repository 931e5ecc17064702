#pragma once
// The GL objects the renderer keeps: shader programs, meshes on the GPU with
// their instance attributes, textures and render targets. Needs a current GL
// context.

#include "platform/core/math.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace qm {
struct MeshData;
}

namespace qm::gl {

class Program {
 public:
  // Compiles and links; throws std::runtime_error with the driver's log.
  void build(const char* vs, const char* fs);
  GLint loc(const char* name);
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

// Vertex attributes: 0 position, 1 normal, 2 uv, 3..6 the instance's transform
// (one column each, from the instance buffer), 7 a vertex colour, 8 the instance's
// lights (from their own buffer).
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;          // indices
  GLsizei vertices = 0;
  std::uint64_t version = 0;  // of the library mesh it holds
};

// Uploads `m` into `g` (made on first use), its instance attributes reading from
// `instanceVbo` and `lightsVbo`.
void uploadMesh(GpuMesh& g, const MeshData& m, GLuint instanceVbo, GLuint lightsVbo);
void freeMesh(GpuMesh& g);
// Points the instance attributes of the bound VAO at `offset` (bytes) in the bound buffer.
void instanceAttribs(std::size_t offset);
// Points the instance-lights attribute of the bound VAO at `offset` (bytes) in the bound buffer.
void lightAttribs(std::size_t offset);
// Whether instanced draws can start at an instance (GL 4.2 or ARB_base_instance).
bool hasBaseInstance();

struct Texture {
  GLuint id = 0;
  Vec2 size{0, 0};
  GLint minFilter = GL_LINEAR_MIPMAP_LINEAR;  // of a mipmapped texture, as last set
};

// A 2D texture of w x h texels from `px` (may be null), magnified linearly, bound.
GLuint newTexture(GLenum internalFormat, int w, int h, GLenum format, GLenum type, const void* px, GLenum minFilter,
                  GLenum wrap);
// `format` GL_RGBA or GL_RED (one channel, for font atlases); mipmapped textures repeat.
Texture makeTexture(const unsigned char* px, int w, int h, GLenum format, bool mipmaps);

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0, samples = 0;
  bool colorIsTexture = false;

  void release();
  // Colour as a renderbuffer (or a texture to sample), with a depth buffer.
  void ensure(int w, int h, int s, bool texture);
};

}  // namespace qm::gl
