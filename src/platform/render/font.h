#pragma once
// A TrueType font baked into an alpha atlas (stb_truetype) for the interface's
// text: Latin letters with their accents, punctuation and a few symbols. Other
// characters draw as '?'.

#include "platform/core/math.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct GlyphQuad {
  Vec2 min, max;      // screen pixels
  Vec2 uvMin, uvMax;  // atlas
};

class FontAtlas {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr float kBakeSize = 40;  // pixels of the baked glyphs

  FontAtlas();
  ~FontAtlas();
  FontAtlas(FontAtlas&&) noexcept;
  FontAtlas& operator=(FontAtlas&&) noexcept;

  // Reads and bakes the font; the error text on failure, empty on success.
  std::string load(const std::filesystem::path& ttf);
  bool loaded() const;
  const std::vector<unsigned char>& pixels() const { return pixels_; }  // kAtlasSize^2, alpha

  // Text width in pixels at `size`.
  float measure(std::string_view utf8, float size) const;
  float ascent(float size) const;
  float lineHeight(float size) const;
  // Quads of one line of text whose baseline starts at `origin`.
  void layoutLine(std::string_view utf8, float size, Vec2 origin, std::vector<GlyphQuad>& out) const;
  // The text broken into lines (at line breaks, and between words to fit `width`).
  std::vector<std::string> wrap(std::string_view utf8, float size, float width) const;

 private:
  struct Baked;
  std::unique_ptr<Baked> baked_;
  std::vector<unsigned char> pixels_;
};

// The first existing of: fonts/NAME under the content directory, then the system's
// DejaVu directory.
std::filesystem::path findFont(const std::filesystem::path& contentDir, const std::string& name);

// Decodes one UTF-8 code point at `i` and moves past it; U+FFFD for a bad sequence.
char32_t nextCodePoint(std::string_view s, std::size_t& i);

}  // namespace qm
