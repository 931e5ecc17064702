/*
 * Turns a font file into a one-byte-per-texel atlas and lays out UTF-8 text from it. Loading reads
 * the file, runs the checker over its bytes, packs the listed character ranges with stb_truetype
 * at one fixed size, and publishes the result as the last step. Measuring, layout and wrapping
 * share one path: the UTF-8 decoder yields a code point, the baked tables give its glyph or that
 * of '?', and the baked metrics are scaled by size / kBakeSize. The checker, the packer and the
 * lookup all walk the same range table, so they agree on which characters exist. Until a load
 * succeeds, the metrics are estimates and layout yields no quads.
 */
#include "platform/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qm {

namespace {

// `count` characters from `first` on: {0x20, 95} covers 0x20 to 0x7E.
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

// The font is read by a loader that trusts every offset in the file, so it is
// checked first: every byte the loader will read for the characters baked here
// must lie inside the table it belongs to (and so inside the file), and nothing may
// lead it into an assertion, a loop without end or a recursion without bottom.
// The checks follow the loader's own reading order and arithmetic.
class FontCheck {
 public:
  // Keeps a reference to the bytes, so the vector must outlive the checker.
  explicit FontCheck(const std::vector<unsigned char>& data) : d_(data) {}

  // Empty when the font is safe to bake, else what is wrong with it.
  std::string run() {
    // A failed check at any depth, nested compound glyphs included, unwinds to here. Other
    // exceptions, such as a failed allocation, pass through to the caller.
    try {
      check();
      return {};
    } catch (const Bad& b) {
      return b.what;
    }
  }

 private:
  struct Bad {
    std::string what;
  };
  // A half-open range [start, end) of file offsets. A start of 0 means the table is absent, so the
  // range made for the whole file, which starts at 0, must not be tested as a bool.
  struct Table {
    std::uint64_t start = 0, end = 0;
    explicit operator bool() const { return start != 0; }
  };
  // The most work the loader may do for one glyph: glyphs it expands (a compound
  // glyph expands its parts again at every use) and outline points.
  static constexpr std::uint64_t kMostExpandedGlyphs = 4096;
  static constexpr std::uint64_t kMostPoints = 1u << 20;
  // Bounds the recursion of checkGlyph, and with it the length of the path searched for cycles.
  static constexpr std::size_t kMostDepth = 16;
  static constexpr std::size_t kMostBytes = std::size_t{256} << 20;

  // The text completes the sentence load() begins with "is not a usable TrueType font: ", hence
  // the wording "its ..." or "it ...".
  [[noreturn]] static void fail(const std::string& what) { throw Bad{what}; }

  // The one place where bytes become numbers, and so where bounds are enforced. The sum is done in
  // 64 bits, so an offset near the 32-bit limit cannot wrap round and pass. An absent table (0, 0)
  // fails every read.
  std::uint32_t read(std::uint64_t at, int bytes, const Table& in, const char* what) const {
    if (at < in.start || at + static_cast<std::uint64_t>(bytes) > in.end)
      fail(std::string("its ") + what + " runs past the end of its table");
    std::uint32_t v = 0;
    // Font files are big-endian: the bytes 01 02 give 0x0102, which is 258.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | d_[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)];
    return v;
  }
  std::uint32_t u8(std::uint64_t at, const Table& in, const char* what) const { return read(at, 1, in, what); }
  std::uint32_t u16(std::uint64_t at, const Table& in, const char* what) const { return read(at, 2, in, what); }
  std::int32_t s16(std::uint64_t at, const Table& in, const char* what) const {
    // Narrowed to 16 bits first, so that the sign comes out right: 0xFFF6 becomes -10, not 65526.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(read(at, 2, in, what)));
  }
  std::uint32_t u32(std::uint64_t at, const Table& in, const char* what) const { return read(at, 4, in, what); }
  // Has no bounds check of its own: the caller must know that four bytes exist at `at`.
  bool tagAt(std::uint64_t at, const char* tag) const { return std::memcmp(d_.data() + at, tag, 4) == 0; }

  // Looks a table up by tag in the directory at fontStart_, so it may run only once check() has
  // set that and tested the directory's end. With duplicate tags the first record wins.
  Table table(const char* tag) const {
    const Table file{0, d_.size()};
    const std::uint32_t count = u16(fontStart_ + 4, file, "table directory");
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t record = fontStart_ + 12 + 16 * std::uint64_t{i};
      if (!tagAt(record, tag)) continue;  // the directory was checked to lie in the file
      const std::uint64_t at = u32(record + 8, file, "table directory");
      const std::uint64_t length = u32(record + 12, file, "table directory");
      if (at + length > d_.size()) fail(std::string("its '") + tag + "' table runs past the end of the file");
      return {at, at + length};
    }
    return {};
  }

  void check() {
    const Table file{0, d_.size()};
    if (d_.size() < 12) fail("it is too short for a font");
    // Offsets stay far from the loader's 32-bit signed arithmetic.
    if (d_.size() > kMostBytes) fail("it is larger than any font the game draws with");
    static constexpr unsigned char kTrueType1[] = {'1', 0, 0, 0}, kOpenType1[] = {0, 1, 0, 0};
    // "OTTO" passes here as a signature, but a font with that signature still needs the glyf and
    // loca tables asked for below.
    const bool single = std::memcmp(d_.data(), kTrueType1, 4) == 0 || tagAt(0, "typ1") || tagAt(0, "OTTO") ||
                        std::memcmp(d_.data(), kOpenType1, 4) == 0 || tagAt(0, "true");
    if (single) {
      fontStart_ = 0;
    } else if (tagAt(0, "ttcf")) {
      const std::uint32_t version = u32(4, file, "collection header");
      if ((version != 0x10000 && version != 0x20000) ||
          static_cast<std::int32_t>(u32(8, file, "collection header")) < 1)
        fail("it is not a font collection the loader reads");
      // The first font of a collection, matching the index 0 that load() passes to the loader.
      fontStart_ = u32(12, file, "collection header");
      if (static_cast<std::int32_t>(fontStart_) < 0) fail("its first font lies past the end of the file");
    } else {
      fail("it is not a TrueType font");
    }
    // A directory is 12 bytes and then 16 per table: 10 tables end 172 bytes after fontStart_.
    // table() relies on this test when it compares tags without a check.
    const std::uint64_t directoryEnd =
        fontStart_ + 12 + 16 * std::uint64_t{u16(fontStart_ + 4, file, "table directory")};
    if (directoryEnd > d_.size()) fail("its table directory runs past the end of the file");

    const Table cmap = table("cmap"), head = table("head"), hhea = table("hhea"), hmtx = table("hmtx");
    glyf_ = table("glyf");
    loca_ = table("loca");
    if (!cmap || !head || !hhea || !hmtx) fail("it lacks one of the tables cmap, head, hhea and hmtx");
    if (!glyf_ || !loca_) fail("it has no TrueType outlines (glyf and loca tables)");
    const Table maxp = table("maxp");
    // Without a maxp table the count is taken as the largest 16-bit value, so the glyph number
    // alone rules out almost nothing and the table bounds do the work.
    numGlyphs_ = maxp ? u16(maxp.start + 4, maxp, "glyph count") : 0xffff;
    locFormat_ = u16(head.start + 50, head, "header");
    // The loader divides by this height to get its scale. Descent is normally negative: 1900 and
    // -500 give 2400, and a scale of 40 / 2400 at the baked size.
    const std::int32_t height = s16(hhea.start + 4, hhea, "metrics") - s16(hhea.start + 6, hhea, "metrics");
    if (height <= 0) fail("its ascent is not above its descent");
    const std::uint32_t longMetrics = u16(hhea.start + 34, hhea, "metrics");

    // The character map the loader picks: the last Unicode one.
    const std::uint32_t maps = u16(cmap.start + 2, cmap, "character map");
    std::uint32_t map = 0;
    for (std::uint32_t i = 0; i < maps; ++i) {
      const std::uint64_t record = cmap.start + 4 + 8 * std::uint64_t{i};
      const std::uint32_t platform = u16(record, cmap, "character map"),
                          encoding = u16(record + 2, cmap, "character map");
      // No break here: a later matching record replaces an earlier one. The sum may wrap in 32
      // bits, but each read through `map` is still tested against the cmap table.
      if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
        map = static_cast<std::uint32_t>(cmap.start) + u32(record + 4, cmap, "character map");
    }
    if (map == 0) fail("it has no Unicode character map");
    const std::uint32_t format = u16(map, cmap, "character map");
    if (format != 0 && format != 4 && format != 6 && format != 12 && format != 13)
      fail("its character map has format " + std::to_string(format) + ", which the loader does not read");

    // Many characters can share a glyph, glyph 0 above all, so the numbers are sorted and made
    // unique before the costly outline check.
    std::vector<std::uint32_t> glyphs;
    const auto use = [&](char32_t c) { glyphs.push_back(glyphOf(static_cast<std::uint32_t>(c), map, format, cmap)); };
    for (const Range& r : kRanges) {
      for (int i = 0; i < r.count; ++i) use(r.first + static_cast<char32_t>(i));
    }
    use(U'?');
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    for (const std::uint32_t g : glyphs) {
      if (g > 0x7fffffff) fail("its character map names a glyph past any glyph count");
      // Horizontal metrics.
      if (g < longMetrics) {
        // The first `longMetrics` glyphs have 4 bytes each, advance and bearing. Later ones share
        // the last advance and have a 2-byte bearing of their own: with 3 long metrics, glyph 5
        // reads its advance at byte 8 and its bearing at 12 + 2 * 2 = 16.
        u32(hmtx.start + 4 * std::uint64_t{g}, hmtx, "horizontal metrics");
      } else {
        if (longMetrics == 0) fail("it has no horizontal metrics");
        u16(hmtx.start + 4 * std::uint64_t{longMetrics - 1}, hmtx, "horizontal metrics");
        u16(hmtx.start + 4 * std::uint64_t{longMetrics} + 2 * std::uint64_t{g - longMetrics}, hmtx,
            "horizontal metrics");
      }
      std::vector<std::uint32_t> path;
      // The budgets start anew for each glyph and are shared by all the parts it expands to.
      std::uint64_t expanded = 0, points = 0;
      checkGlyph(g, path, expanded, points);
    }
  }

  // The glyph the loader finds for `c`, by its own steps (binary searches included).
  std::uint32_t glyphOf(std::uint32_t c, std::uint32_t map, std::uint32_t format, const Table& cmap) const {
    const char* what = "character map";
    if (format == 0) {
      const std::int32_t bytes = static_cast<std::int32_t>(u16(map + 2, cmap, what));
      // The length covers a 6-byte header and one byte per character: 262 bytes map the characters
      // 0 to 255, and others give glyph 0.
      return static_cast<std::int32_t>(c) < bytes - 6 ? u8(std::uint64_t{map} + 6 + c, cmap, what) : 0;
    }
    if (format == 6) {
      const std::uint32_t first = u16(map + 6, cmap, what), count = u16(map + 8, cmap, what);
      return c >= first && c < first + count ? u16(std::uint64_t{map} + 10 + (c - first) * 2, cmap, what) : 0;
    }
    // Four parallel arrays of 16-bit values, one entry per segment: last characters, two bytes of
    // padding, first characters, deltas, offsets. That is where the 2, 4 and 6 times `segments`,
    // each plus 2, come from.
    if (format == 4) {
      const std::uint16_t segments = static_cast<std::uint16_t>(u16(map + 6, cmap, what) >> 1);
      std::uint16_t searchRange = static_cast<std::uint16_t>(u16(map + 8, cmap, what) >> 1);
      std::uint16_t entrySelector = static_cast<std::uint16_t>(u16(map + 10, cmap, what));
      const std::uint16_t rangeShift = static_cast<std::uint16_t>(u16(map + 12, cmap, what) >> 1);
      const std::uint32_t endCount = map + 14;
      std::uint32_t search = endCount;
      if (c > 0xffff) return 0;
      // The search steps come from the file's own header. With 5 segments it holds 10, 8, 2 and 2:
      // searchRange halves to 4, rangeShift to 1. The start is then entry 1 or 0, less one; two
      // rounds add up to 2 and 1, and the final step back adds one, so the last entry, 4, can be
      // reached. Odd header values may lead elsewhere, which is why every probe is a checked read.
      if (c >= u16(std::uint64_t{search} + rangeShift * 2u, cmap, what)) search += rangeShift * 2u;
      search -= 2;
      while (entrySelector) {
        searchRange = static_cast<std::uint16_t>(searchRange >> 1);
        if (c > u16(std::uint64_t{search} + searchRange * 2u, cmap, what)) search += searchRange * 2u;
        --entrySelector;
      }
      search += 2;
      const auto item = static_cast<std::uint16_t>((search - endCount) >> 1);
      const std::uint64_t base = std::uint64_t{map} + 14;
      const std::uint32_t start = u16(base + segments * 2u + 2 + 2u * item, cmap, what);
      const std::uint32_t last = u16(std::uint64_t{endCount} + 2u * item, cmap, what);
      if (c < start || c > last) return 0;
      const std::uint32_t offset = u16(base + segments * 6u + 2 + 2u * item, cmap, what);
      // No offset means the glyph is the character plus a delta, modulo 65536: 0x41 with delta -29
      // gives glyph 36.
      if (offset == 0)
        return static_cast<std::uint16_t>(
            c + static_cast<std::uint32_t>(s16(base + segments * 4u + 2 + 2u * item, cmap, what)));
      // The offset counts from the address of its own entry in the offset array, so that address
      // is part of the sum.
      return u16(std::uint64_t{offset} + (c - start) * 2 + base + segments * 6u + 2 + 2u * item, cmap, what);
    }
    // Formats 12 and 13: groups of 12 bytes, searched in halves.
    const std::uint32_t groups = u32(map + 12, cmap, what);
    if (std::uint64_t{map} + 16 + 12 * std::uint64_t{groups} > cmap.end)
      fail("its character map runs past the end of its table");
    std::uint32_t low = 0, high = groups;
    while (low < high) {
      const std::uint32_t mid = low + ((high - low) >> 1);
      const std::uint64_t group = std::uint64_t{map} + 16 + 12 * std::uint64_t{mid};
      const std::uint32_t first = u32(group, cmap, what), last = u32(group + 4, cmap, what);
      if (c < first) {
        high = mid;
      } else if (c > last) {
        low = mid + 1;
      } else {
        const std::uint32_t glyph = u32(group + 8, cmap, what);
        // Format 12 numbers the glyphs of a group in a row, format 13 gives the whole group one
        // glyph. The sum may wrap; check() refuses results above 0x7fffffff.
        return format == 12 ? glyph + c - first : glyph;
      }
    }
    return 0;
  }

  // The outline of glyph `g` as the loader reads it, parts of compound glyphs too.
  void checkGlyph(std::uint32_t g, std::vector<std::uint32_t>& path, std::uint64_t& expanded,
                  std::uint64_t& points) const {
    if (++expanded > kMostExpandedGlyphs) fail("its compound glyphs expand too far");
    if (g >= numGlyphs_ || locFormat_ >= 2) return;  // drawn empty
    const char* what = "glyph locations";
    std::uint32_t g1 = 0, g2 = 0;
    const auto glyf = static_cast<std::uint32_t>(glyf_.start);
    if (locFormat_ == 0) {
      // The short format stores half the byte offset, hence the doubling.
      g1 = glyf + u16(loca_.start + std::uint64_t{g} * 2, loca_, what) * 2;
      g2 = glyf + u16(loca_.start + std::uint64_t{g} * 2 + 2, loca_, what) * 2;
    } else {
      g1 = glyf + u32(loca_.start + std::uint64_t{g} * 4, loca_, what);
      g2 = glyf + u32(loca_.start + std::uint64_t{g} * 4 + 4, loca_, what);
    }
    // The next glyph's location serves just to recognise an empty glyph. The outline's reads are
    // bounded by the end of the glyf table, not by g2.
    if (g1 == g2 || static_cast<std::int32_t>(g1) < 0) return;  // no outline
    what = "glyph data";
    const std::uint64_t at = g1;
    const std::int32_t contours = s16(at, glyf_, what);
    if (s16(at + 2, glyf_, what) > s16(at + 6, glyf_, what) || s16(at + 4, glyf_, what) > s16(at + 8, glyf_, what))
      fail("a glyph's box is upside down");
    if (contours > 0) {
      const std::uint64_t ends = at + 10;
      // After the 10-byte header come the contours' last point numbers, the length of the
      // instructions, the instructions, the flags and the coordinates. With two contours ending at
      // points 3 and 7, the length is at at + 14, the flags begin at at + 16 + instructions, and n
      // is 8.
      const std::uint32_t instructions = u16(ends + 2 * std::uint64_t(contours), glyf_, what);
      std::uint64_t p = ends + 2 * std::uint64_t(contours) + 2 + instructions;
      const std::uint32_t n = 1 + u16(ends + 2 * std::uint64_t(contours) - 2, glyf_, what);
      // Each contour may need two more vertices than it has points: the 8 points in 2 contours
      // count as 12. Tested before the flags are allocated.
      points += n + 2 * std::uint64_t(contours);
      if (points > kMostPoints) fail("its glyphs have too many points");
      std::vector<std::uint8_t> flags(n);
      std::uint32_t flag = 0, repeat = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (repeat == 0) {
          flag = u8(p++, glyf_, what);
          // Bit 8 says that a count of repeats follows: a count of 3 gives the same flag to four
          // points in all.
          if (flag & 8) repeat = u8(p++, glyf_, what);
        } else {
          --repeat;
        }
        flags[i] = static_cast<std::uint8_t>(flag);
      }
      // All x steps come first, then all y steps. A short step takes one byte, an unchanged
      // coordinate none, any other two. The sizes alone tell where the data ends, so one
      // comparison afterwards covers every coordinate.
      for (const std::uint8_t f : flags) p += (f & 2) ? 1 : (f & 16) ? 0 : 2;
      for (const std::uint8_t f : flags) p += (f & 4) ? 1 : (f & 32) ? 0 : 2;
      if (p > glyf_.end) fail("a glyph's points run past the end of its table");
      // Where contours start: one starting off the curve looks at the next point.
      std::uint32_t nextStart = 0, contour = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (nextStart != i) continue;
        if (!(flags[i] & 1)) {
          if (i + 1 >= n) fail("a glyph's last contour starts on its last point, off the curve");
          // The next point, being on the curve, serves as the start and is passed over.
          if (flags[i + 1] & 1) ++i;
        }
        if (contour >= static_cast<std::uint32_t>(contours)) fail("a glyph's contours do not add up");
        // With last points 3 and 7 the starts are 0 and 4, and the final value, 8, equals n and is
        // not reached. The test above keeps this read inside the array of last points.
        nextStart = 1 + u16(ends + 2 * std::uint64_t{contour}, glyf_, what);
        ++contour;
      }
    } else if (contours < 0) {
      if (path.size() >= kMostDepth) fail("its compound glyphs nest too deep");
      // Only the open chain is searched, so a part may appear several times side by side; it is an
      // error just when it lies inside itself.
      if (std::find(path.begin(), path.end(), g) != path.end()) fail("a compound glyph contains itself");
      path.push_back(g);
      std::uint64_t p = at + 10;
      for (bool more = true; more;) {
        const std::uint32_t f = u16(p, glyf_, what);
        const std::uint32_t part = u16(p + 2, glyf_, what);
        p += 4;
        if (!(f & 2)) fail("a compound glyph places a part by matching points");
        // Bit 1 makes the two placement values 16-bit instead of 8-bit. The next line skips the
        // transform: one scale, two scales or a 2x2 matrix, at 2 bytes a number. Flags 0x23 thus
        // take 4 + 4 bytes, and bit 32 says another part follows.
        p += (f & 1) ? 4 : 2;
        p += (f & 8) ? 2 : (f & 64) ? 4 : (f & 128) ? 8 : 0;
        if (p > glyf_.end) fail("a compound glyph runs past the end of its table");
        checkGlyph(part, path, expanded, points);
        more = (f & 32) != 0;
      }
      // Taken off again so that a sibling part may use this glyph.
      path.pop_back();
    }
  }

  const std::vector<unsigned char>& d_;
  std::uint64_t fontStart_ = 0;
  Table glyf_, loca_;
  std::uint32_t numGlyphs_ = 0, locFormat_ = 0;
};

}  // namespace

// Everything a successful load yields. `info` points into the bytes of `ttf`, so these must not
// change or be reallocated after the font is initialised. Living behind a unique_ptr, the whole
// keeps its address when a FontAtlas is moved.
struct FontAtlas::Baked {
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  std::array<std::vector<stbtt_packedchar>, kRanges.size()> chars;
  float ascent = 0, descent = 0, gap = 0;  // at kBakeSize

  // Null for characters that were not baked. U+2014 falls in the third range, at index 0x2014 -
  // 0x2010 = 4.
  const stbtt_packedchar* find(char32_t c) const {
    for (std::size_t r = 0; r < kRanges.size(); ++r) {
      if (c >= kRanges[r].first && c < kRanges[r].first + static_cast<char32_t>(kRanges[r].count))
        return &chars[r][c - kRanges[r].first];
    }
    return nullptr;
  }
  const stbtt_packedchar& glyph(char32_t c) const {
    if (const stbtt_packedchar* g = find(c)) return *g;
    // The dereference relies on '?' being in the ASCII range and on load() having sized that
    // range's vector.
    return *find(U'?');
  }
};

// Defined here and not in the header because the unique_ptr needs the complete Baked to destroy
// it.
FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;
FontAtlas::FontAtlas(FontAtlas&&) noexcept = default;
FontAtlas& FontAtlas::operator=(FontAtlas&&) noexcept = default;

bool FontAtlas::loaded() const { return baked_ != nullptr; }

// Works on local objects and moves them into the members at the very end, so a failed load leaves
// an earlier font and its pixels as they were.
std::string FontAtlas::load(const std::filesystem::path& ttf) {
  auto b = std::make_unique<Baked>();
  std::ifstream in(ttf, std::ios::binary);
  if (!in) return "cannot read font '" + ttf.string() + "'";
  b->ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (b->ttf.empty()) return "'" + ttf.string() + "' is not a TrueType font";
  // Must come before the first stb_truetype call on these bytes.
  if (const std::string bad = FontCheck(b->ttf).run(); !bad.empty())
    return "'" + ttf.string() + "' is not a usable TrueType font: " + bad;
  if (!stbtt_InitFont(&b->info, b->ttf.data(), stbtt_GetFontOffsetForIndex(b->ttf.data(), 0)))
    return "'" + ttf.string() + "' is not a TrueType font";
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kAtlasSize) * kAtlasSize);
  stbtt_pack_context pc;
  // Stride 0 means rows without gaps; the one texel of padding keeps filtered sampling from
  // picking up a neighbouring glyph.
  if (!stbtt_PackBegin(&pc, pixels.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr)) return "cannot pack the font";
  stbtt_PackSetOversampling(&pc, 1, 1);
  std::array<stbtt_pack_range, kRanges.size()> ranges{};
  for (std::size_t r = 0; r < kRanges.size(); ++r) {
    b->chars[r].resize(static_cast<std::size_t>(kRanges[r].count));
    // A positive size is the height from ascent to descent, the same measure
    // stbtt_ScaleForPixelHeight uses below, so glyphs and line metrics agree.
    ranges[r].font_size = kBakeSize;
    ranges[r].first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
    ranges[r].num_chars = kRanges[r].count;
    // The packer writes through this pointer, so the vector must keep its size until packing is
    // over.
    ranges[r].chardata_for_range = b->chars[r].data();
  }
  const int ok = stbtt_PackFontRanges(&pc, b->ttf.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
  // Ends the packing before the result is tested, so its working memory is released on failure
  // too.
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

// Needs i < s.size(). Each path moves i forward by at least one byte, which is what ends the
// callers' loops. The euro sign E2 82 AC goes 0x2, 0x82, 0x20AC and moves i by 3.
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
    // A stray continuation byte, or one that starts no sequence of up to four bytes, costs just
    // itself.
    ++i;
    return U'\uFFFD';
  }
  // A sequence cut off by the end of the text uses up what remains and gives a single U+FFFD.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    i = s.size();
    return U'\uFFFD';
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char n = byte(i + static_cast<std::size_t>(k));
    if ((n & 0xC0) != 0x80) {
      // Stops on the offending byte without consuming it, so it is decoded next: C3 41 gives
      // U+FFFD and then 'A'.
      i += static_cast<std::size_t>(k);
      return U'\uFFFD';
    }
    cp = (cp << 6) | (n & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Adds up the advances at the baked size and scales once at the end: 80 baked pixels at size 20
// are 40. A line break is not a baked character and counts as a '?', so text should be split into
// lines first.
float FontAtlas::measure(std::string_view utf8, float size) const {
  if (!baked_) return 0;
  float x = 0;
  for (std::size_t i = 0; i < utf8.size();) x += baked_->glyph(nextCodePoint(utf8, i)).xadvance;
  return x * size / kBakeSize;
}

float FontAtlas::ascent(float size) const { return baked_ ? baked_->ascent * size / kBakeSize : size * 0.8f; }

float FontAtlas::lineHeight(float size) const {
  // Descent is normally negative, so subtracting it adds the part below the baseline.
  return baked_ ? (baked_->ascent - baked_->descent + baked_->gap) * size / kBakeSize : size * 1.2f;
}

// Appends to `out` without clearing it, so the quads of several lines can be gathered in one
// vector.
void FontAtlas::layoutLine(std::string_view utf8, float size, Vec2 origin, std::vector<GlyphQuad>& out) const {
  if (!baked_) return;
  const float k = size / kBakeSize;
  const float inv = 1.0f / kAtlasSize;
  float x = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const stbtt_packedchar& g = baked_->glyph(nextCodePoint(utf8, i));
    // A glyph with no width in the atlas adds no quad, but its advance below still moves the pen.
    if (g.x1 > g.x0) {
      GlyphQuad q;
      // The pen stays in baked pixels and is scaled here: at size 20, k is 0.5, so x = 30 with
      // xoff = 2 lands 16 pixels right of the origin.
      q.min = origin + Vec2(x + g.xoff, g.yoff) * k;
      q.max = origin + Vec2(x + g.xoff2, g.yoff2) * k;
      q.uvMin = Vec2(g.x0, g.y0) * inv;
      q.uvMax = Vec2(g.x1, g.y1) * inv;
      out.push_back(q);
    }
    x += g.xadvance;
  }
}

// Fills lines greedily, measuring the whole candidate line each time. A word wider than `width`
// stays unbroken on a line of its own, and a width of 0 or less breaks at '\n' alone.
std::vector<std::string> FontAtlas::wrap(std::string_view utf8, float size, float width) const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= lets a start at the very end count as one more paragraph: empty text gives one empty
  // line, and "a\n" gives "a" and an empty line.
  while (start <= utf8.size()) {
    const std::size_t nl = utf8.find('\n', start);
    const std::string_view para = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    std::size_t p = 0;
    while (p < para.size()) {
      std::size_t end = para.find(' ', p);
      if (end == std::string_view::npos) end = para.size();
      const std::string_view word = para.substr(p, end - p);
      // Two spaces in a row yield an empty word, which keeps the extra space inside a line; at the
      // start of a line it vanishes.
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
  // The error_code overload makes an unreadable directory count as "not there" instead of
  // throwing.
  if (std::filesystem::is_regular_file(shipped, ec)) return shipped;
  // Returned without a test for existence; if the file is missing, load() reports that it cannot
  // be read.
  return std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name;
}

}  // namespace qm
