#include "platform/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

namespace qm {

namespace {

struct Range {
  char32_t first;
  int count;
};
constexpr std::array<Range, 5> kRanges = {{
    {0x20, 95},     // ASCII
    {0xA0, 0x180},  // Latin-1 and Latin Extended-A
    {0x2010, 0x18},  // dashes, quotes, bullet, ellipsis
    {0x20AC, 1},    // euro
    {0x2190, 4},    // arrows
}};

}  // namespace

struct FontAtlas::Baked {
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  std::array<std::vector<stbtt_packedchar>, kRanges.size()> chars;
  float ascent = 0, descent = 0, gap = 0;  // at kBakeSize

  const stbtt_packedchar* find(char32_t c) const {
    for (std::size_t r = 0; r < kRanges.size(); ++r) {
      if (c >= kRanges[r].first && c < kRanges[r].first + static_cast<char32_t>(kRanges[r].count))
        return &chars[r][c - kRanges[r].first];
    }
    return nullptr;
  }
  const stbtt_packedchar& glyph(char32_t c) const {
    if (const stbtt_packedchar* g = find(c)) return *g;
    return *find(U'?');
  }
};

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;
FontAtlas::FontAtlas(FontAtlas&&) noexcept = default;
FontAtlas& FontAtlas::operator=(FontAtlas&&) noexcept = default;

bool FontAtlas::loaded() const { return baked_ != nullptr; }

std::string FontAtlas::load(const std::filesystem::path& ttf) {
  auto b = std::make_unique<Baked>();
  std::ifstream in(ttf, std::ios::binary);
  if (!in) return "cannot read font '" + ttf.string() + "'";
  b->ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (b->ttf.empty() || !stbtt_InitFont(&b->info, b->ttf.data(), stbtt_GetFontOffsetForIndex(b->ttf.data(), 0)))
    return "'" + ttf.string() + "' is not a TrueType font";
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kAtlasSize) * kAtlasSize);
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, pixels.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr)) return "cannot pack the font";
  stbtt_PackSetOversampling(&pc, 1, 1);
  std::array<stbtt_pack_range, kRanges.size()> ranges{};
  for (std::size_t r = 0; r < kRanges.size(); ++r) {
    b->chars[r].resize(static_cast<std::size_t>(kRanges[r].count));
    ranges[r].font_size = kBakeSize;
    ranges[r].first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
    ranges[r].num_chars = kRanges[r].count;
    ranges[r].chardata_for_range = b->chars[r].data();
  }
  const int ok = stbtt_PackFontRanges(&pc, b->ttf.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
  stbtt_PackEnd(&pc);
  if (!ok) return "the font's glyphs do not fit the atlas";
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&b->info, &asc, &desc, &gap);
  const float s = stbtt_ScaleForPixelHeight(&b->info, kBakeSize);
  b->ascent = static_cast<float>(asc) * s;
  b->descent = static_cast<float>(desc) * s;
  b->gap = static_cast<float>(gap) * s;
  baked_ = std::move(b);
  pixels_ = std::move(pixels);
  return {};
}

char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return U'\uFFFD';
  }
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    i = s.size();
    return U'\uFFFD';
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char n = byte(i + static_cast<std::size_t>(k));
    if ((n & 0xC0) != 0x80) {
      i += static_cast<std::size_t>(k);
      return U'\uFFFD';
    }
    cp = (cp << 6) | (n & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

float FontAtlas::measure(std::string_view utf8, float size) const {
  if (!baked_) return 0;
  float x = 0;
  for (std::size_t i = 0; i < utf8.size();) x += baked_->glyph(nextCodePoint(utf8, i)).xadvance;
  return x * size / kBakeSize;
}

float FontAtlas::ascent(float size) const { return baked_ ? baked_->ascent * size / kBakeSize : size * 0.8f; }

float FontAtlas::lineHeight(float size) const {
  return baked_ ? (baked_->ascent - baked_->descent + baked_->gap) * size / kBakeSize : size * 1.2f;
}

void FontAtlas::layoutLine(std::string_view utf8, float size, Vec2 origin, std::vector<GlyphQuad>& out) const {
  if (!baked_) return;
  const float k = size / kBakeSize;
  const float inv = 1.0f / kAtlasSize;
  float x = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const stbtt_packedchar& g = baked_->glyph(nextCodePoint(utf8, i));
    if (g.x1 > g.x0) {
      GlyphQuad q;
      q.min = origin + Vec2(x + g.xoff, g.yoff) * k;
      q.max = origin + Vec2(x + g.xoff2, g.yoff2) * k;
      q.uvMin = Vec2(g.x0, g.y0) * inv;
      q.uvMax = Vec2(g.x1, g.y1) * inv;
      out.push_back(q);
    }
    x += g.xadvance;
  }
}

std::vector<std::string> FontAtlas::wrap(std::string_view utf8, float size, float width) const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    const std::size_t nl = utf8.find('\n', start);
    const std::string_view para = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    std::size_t p = 0;
    while (p < para.size()) {
      std::size_t end = para.find(' ', p);
      if (end == std::string_view::npos) end = para.size();
      const std::string_view word = para.substr(p, end - p);
      const std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (!line.empty() && width > 0 && measure(candidate, size) > width) {
        lines.push_back(line);
        line = std::string(word);
      } else {
        line = candidate;
      }
      p = end + 1;
    }
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::filesystem::path findFont(const std::filesystem::path& contentDir, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path shipped = contentDir / "fonts" / name;
  if (std::filesystem::is_regular_file(shipped, ec)) return shipped;
  return std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name;
}

}  // namespace qm
