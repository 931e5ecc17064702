// Writes the desktop icon in the hicolor theme's sizes: quillmoor_iconsizes IN.png
// OUTDIR SIZE... makes OUTDIR/SIZExSIZE/apps/quillmoor.png for each size (area
// averages going down, bilinear going up, in premultiplied alpha).

#include "platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Takes w by h RGBA bytes and returns size by size RGBA bytes with alpha no longer multiplied in.
// The ratio of source width to size picks the filter: box average at 1 or more, bilinear below 1.
std::vector<unsigned char> resized(const std::vector<unsigned char>& in, int w, int h, int size) {
  // Premultiplied floats, so that transparent edges do not bleed their colour.
  std::vector<float> src(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < src.size() / 4; ++i) {
    const float a = in[i * 4 + 3] / 255.0f;
    for (int c = 0; c < 3; ++c) src[i * 4 + c] = in[i * 4 + c] / 255.0f * a;
    src[i * 4 + 3] = a;
  }
  // Clamping repeats the edge pixels, so the bilinear branch may ask for column -1 or w without
  // reading outside src.
  auto at = [&](int x, int y, int c) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return src[(static_cast<std::size_t>(y) * w + x) * 4 + c];
  };
  std::vector<unsigned char> out(static_cast<std::size_t>(size) * size * 4);
  const double scale = static_cast<double>(w) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float px[4] = {0, 0, 0, 0};
      if (scale >= 1) {
        // Neighbouring boxes share their truncated bounds, so no column is skipped or counted
        // twice. From 100 to 48 the scale is 2.083: x = 0 covers columns 0 and 1, x = 47 covers 97
        // to 99.
        const int x0 = static_cast<int>(x * scale), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * scale));
        const int y0 = static_cast<int>(y * scale), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * scale));
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx)
            for (int c = 0; c < 4; ++c) px[c] += at(sx, sy, c);
        for (float& v : px) v /= static_cast<float>((x1 - x0) * (y1 - y0));
      } else {
        // The half-pixel shifts line up pixel centres. From 64 to 128, x = 0 gives fx = -0.25.
        const double fx = (x + 0.5) * scale - 0.5, fy = (y + 0.5) * scale - 0.5;
        // A plain cast would round -0.25 to 0 and leave a negative weight; floor gives -1 and tx =
        // 0.75.
        const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        const float tx = static_cast<float>(fx - ix), ty = static_cast<float>(fy - iy);
        for (int c = 0; c < 4; ++c) {
          const float top = at(ix, iy, c) * (1 - tx) + at(ix + 1, iy, c) * tx;
          const float bottom = at(ix, iy + 1, c) * (1 - tx) + at(ix + 1, iy + 1, c) * tx;
          px[c] = top * (1 - ty) + bottom * ty;
        }
      }
      unsigned char* o = &out[(static_cast<std::size_t>(y) * size + x) * 4];
      const float a = px[3];
      // Dividing by alpha undoes the premultiplication; fully transparent pixels become black
      // instead of dividing by zero.
      for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>(std::lround(std::clamp(a > 0 ? px[c] / a : 0.0f, 0.0f, 1.0f) * 255));
      o[3] = static_cast<unsigned char>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: quillmoor_iconsizes IN.png OUTDIR SIZE...\n");
    return 2;
  }
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  if (!qm::readPng(argv[1], rgba, w, h) || w <= 0 || h <= 0) {
    std::fprintf(stderr, "quillmoor_iconsizes: cannot read '%s'\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    // Text that is not a number comes out of atoi as 0 and is rejected here too. Icons for sizes
    // earlier in the list have already been written by then.
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "quillmoor_iconsizes: bad size '%s'\n", argv[i]);
      return 2;
    }
    const std::filesystem::path dir =
        std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(dir);
    // Each size is made from the original image, not from the previous result, so the order of
    // sizes does not affect quality.
    const std::vector<unsigned char> out = resized(rgba, w, h, size);
    if (!qm::writePng(dir / "quillmoor.png", out.data(), size, size)) {
      std::fprintf(stderr, "quillmoor_iconsizes: cannot write '%s'\n", (dir / "quillmoor.png").c_str());
      return 1;
    }
  }
  return 0;
}
