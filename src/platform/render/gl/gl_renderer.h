#pragma once
// The OpenGL 3.3 core renderer: submits the frame's draw list (draw_list.h: the
// main camera's view with the sun's shadow map, ambient light, fog and sky, the
// runs of instances by mesh and material, skid marks, particles, the minimap) and
// draws the interface over it. Needs a current GL context; this header keeps GL
// to itself.

#include "platform/core/math.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class Engine;

// What one pass of a frame submitted: vertices count once per instance drawn.
struct PassGeometry {
  int drawCalls = 0;
  std::int64_t triangles = 0, vertices = 0;
};

struct RenderStats {
  int drawCalls = 0;
  int instances = 0;
  int uiDrawCalls = 0;
  int shadowRedraws = 0;  // times the still casters' shadow map was drawn
  PassGeometry shadow, view, minimap;  // the shadow map (still and moving casters), the 3D view, the minimap's
};

class GlRenderer {
 public:
  // Installs the engine's screen capture handler while it lives.
  explicit GlRenderer(Engine& engine);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws one frame to the current default framebuffer of `width` x `height`
  // pixels, and writes a pending capture from it.
  void render(int width, int height);
  // What the last render drew.
  const RenderStats& stats() const;
  // Whether the last capture written from a frame reached its file (false before
  // any capture).
  bool lastCaptureWritten() const;
  // GL_RENDERER and GL_VERSION of the context.
  static std::string describeContext();

  // Waits until the GPU has finished every command given so far (for timing).
  static void finish();

  // Reads back the last frame (RGBA, rows from the top) at the size it was drawn.
  bool readPixels(std::vector<unsigned char>& rgba, int& width, int& height);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes RGBA pixels (rows from the top) as a PNG; false on failure.
bool writePng(const std::filesystem::path& file, const unsigned char* rgba, int width, int height);
// Reads a PNG as RGBA (rows from the top); false on failure.
bool readPng(const std::filesystem::path& file, std::vector<unsigned char>& rgba, int& width, int& height);

}  // namespace qm
