/*
 * Reads the benchmark's command line into BenchmarkOptions, reduces a scene's frame samples to
 * SceneFigures and turns these into a text table, JSON or a PNG plot. Scenes come from one fixed
 * table, which also supplies the default choice and the names listed in the error for an unknown
 * scene. summarizeFrames keeps the frame times in the order they were taken, next to figures
 * worked out from a sorted copy; the table prints the figures, while the JSON and the plot also
 * use the times themselves. Frame times are in milliseconds, but the machine's frameDt is in
 * seconds.
 */
#include "tools/Benchmark.h"

#include "app/command_line.h"
#include "platform/core/value.h"
#include "platform/render/font.h"
#include "platform/render/gl/gl_renderer.h"
#include "tools/report_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace qm {

namespace {

using Mode = MConstants::GAME_MODES;

// Accepts `text` only as a whole. from_chars stops at the first character that is no digit, so
// "12x" is caught by comparing ptr with the end; "+5" and " 5" fail at their first character, and
// a number too large for int sets ec. A minus sign is read and left to the range check.
int wholeNumber(const std::string& option, const std::string& text, int least, int most) {
  int n = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || n < least || n > most)
    usageError("benchmark: " + option + " takes a whole number from " + std::to_string(least) + " to " +
               std::to_string(most) + ", not '" + text + "'");
  return n;
}

}  // namespace

const std::vector<BenchmarkScene>& benchmarkScenes() {
  // Built at the first call and kept, so references and iterators into it stay valid.
  static const std::vector<BenchmarkScene> scenes = {
      {"city", Mode::LEVEL, 1, false},
      {"snow", Mode::MOUNTAIN_LEVELS, 1, false},    // level 1 is a snow level
      {"summer", Mode::MOUNTAIN_LEVELS, 2, false},  // level 2 a summer one
      {"free-roam", Mode::FREE, 1, false},
      {"parking", Mode::TRUCK_PARKING, 1, false},
      {"menu", Mode::LEVEL, 1, true},
  };
  return scenes;
}

std::string benchmarkSceneFile(const BenchmarkScene& scene) {
  // Tested before the mode, because the menu entry carries Mode::LEVEL too and would otherwise
  // give the city scene.
  if (scene.menu) return "UIScene";
  switch (scene.mode) {
    case Mode::LEVEL: return MConstants::OffCityEnv;
    case Mode::MOUNTAIN_LEVELS:
      return MConstants::IsSnowMountainLevel(scene.level) ? MConstants::MountainEnv : MConstants::MountainEnv6;
    case Mode::FREE: return MConstants::FreeModeEnv;
    case Mode::TRUCK_PARKING: return MConstants::PradoParking;
  }
  return {};
}

BenchmarkOptions parseBenchmarkOptions(const std::vector<std::string>& args) {
  BenchmarkOptions o;
  o.contentDir = defaultContentDir();
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    // Splits "--frames=300" into "--frames" and "300" at the first '=', so a value may itself
    // contain one. Words without the leading "--" are left whole.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto take = [&](const char* what) -> std::string {
      std::string v;
      // An inline value wins; otherwise the next word is taken, even one that begins with a dash,
      // and ++i moves the outer loop past it.
      if (inlineValue) v = *inlineValue;
      else if (i + 1 < args.size()) v = args[++i];
      else usageError("benchmark: " + arg + " needs a value (" + what + ")");
      if (v.empty()) usageError("benchmark: " + arg + " needs a value (" + what + "), not an empty one");
      return v;
    };
    auto flag = [&] {
      if (inlineValue) usageError("benchmark: " + arg + " takes no value");
    };
    if (arg == "--json" || arg == "--plot") {
      const std::filesystem::path file = take("FILE");
      // Checked while parsing, so that a bad path is reported at once and not after the frames
      // have been measured.
      if (const std::string why = unwritableOutput(file); !why.empty())
        usageError("benchmark: " + arg + ": cannot write '" + file.string() + "': " + why);
      (arg == "--json" ? o.json : o.plot) = file;
    } else if (arg == "--quality") {
      o.quality = wholeNumber(arg, take("N"), 0, 5);
    } else if (arg == "--headless" || arg == "--offscreen") {
      flag();
      o.offscreen = true;
    } else if (arg == "--frames") {
      o.frames = wholeNumber(arg, take("N"), 1, 1000000);
    } else if (arg == "--warmup") {
      o.warmup = wholeNumber(arg, take("N"), 0, 1000000);
    } else if (arg == "--size") {
      const std::string v = take("WIDTHxHEIGHT");
      // For "1280x720" x is 4 and the parts are "1280" and "720". With "1280x720x2" the second
      // part is "720x2", which wholeNumber refuses.
      const std::size_t x = v.find('x');
      if (x == std::string::npos) usageError("benchmark: --size takes WIDTHxHEIGHT (1280x720), not '" + v + "'");
      o.width = wholeNumber("--size", v.substr(0, x), 16, 16384);
      o.height = wholeNumber("--size", v.substr(x + 1), 16, 16384);
    } else if (arg == "--content-dir") {
      o.contentDir = take("DIR");
    } else if (arg == "--data-dir") {
      // Only read (the profile's quality): a folder that is not there is a mistake,
      // not one to make.
      o.dataDir = take("DIR");
      if (const std::string why = notAFolder(*o.dataDir); !why.empty())
        usageError("benchmark: --data-dir: cannot read the profile in '" + o.dataDir->string() + "': " + why);
    } else if (arg.rfind("-", 0) == 0) {
      usageError("benchmark: unknown option '" + arg + "'");
    } else {
      const auto& all = benchmarkScenes();
      const auto it = std::find_if(all.begin(), all.end(), [&](const BenchmarkScene& s) { return s.key == arg; });
      if (it == all.end()) {
        std::string names;
        for (const BenchmarkScene& s : all) names += (names.empty() ? "" : ", ") + s.key;
        usageError("benchmark: unknown scene '" + arg + "' (the scenes are " + names + ")");
      }
      // Scenes keep the order of the command line, and one named twice is entered twice. Reading
      // *it relies on usageError above not returning for an unknown name.
      o.scenes.push_back(*it);
    }
  }
  if (o.scenes.empty()) o.scenes = benchmarkScenes();
  // Done after the loop so that the default folder is checked like a given one. With the
  // error_code overload a failed lookup gives false and this message instead of an exception.
  std::error_code ec;
  if (!std::filesystem::is_directory(o.contentDir, ec))
    usageError("benchmark: --content-dir: '" + o.contentDir.string() + "' is not a directory");
  return o;
}

// Fills the name, the times and the figures derived from them; the scene file, the draw counts and
// the drive text stay as SceneFigures creates them.
SceneFigures summarizeFrames(const std::string& scene, const std::vector<FrameSample>& samples) {
  SceneFigures f;
  f.scene = scene;
  f.frames = static_cast<int>(samples.size());
  // The divisions by n and sorted.back() below need at least one sample.
  if (samples.empty()) return f;
  std::vector<double> sorted;
  for (const FrameSample& s : samples) {
    f.frameMs.push_back(s.total);
    sorted.push_back(s.total);
    f.meanMs += s.total;
    f.logicMs += s.logic;
    f.physicsMs += s.physics;
    f.drawMs += s.draw;
    f.presentMs += s.present;
  }
  const double n = static_cast<double>(samples.size());
  f.meanMs /= n;
  f.logicMs /= n;
  f.physicsMs /= n;
  f.drawMs /= n;
  f.presentMs /= n;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t count = sorted.size();
  // For four frames of 10, 12, 14 and 30 ms the median is (12 + 14) / 2 = 13 ms, which gives 76.9
  // fps.
  const double median = count % 2 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2;
  // The 99th percentile of the frame times by nearest rank: 1 % of the frames took
  // longer than it at most.
  const std::size_t rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(count)));
  // With 250 frames the rank is ceil(247.5) = 248, so index 247, and two entries come after it.
  // With 50 frames the rank is 50, the slowest frame itself. The clamp keeps the index inside the
  // list.
  const double slow = sorted[std::clamp<std::size_t>(rank, 1, count) - 1];
  f.medianFps = median > 0 ? 1000.0 / median : 0;
  f.lowFps = slow > 0 ? 1000.0 / slow : 0;
  f.worstMs = sorted.back();
  return f;
}

std::string benchmarkTable(const MachineInfo& m, const std::vector<SceneFigures>& scenes) {
  std::string out;
  out += "renderer: " + m.glRenderer + "\n";
  out += "OpenGL:   " + m.glVersion + " (video driver " + m.videoDriver + ")\n";
  out += "CPU:      " + (m.cpu.empty() ? std::string("?") : m.cpu) + ", " + std::to_string(m.cpuThreads) +
         " threads (" + std::to_string(m.usableThreads) + " usable by this run)\n";
  out += "LP_NUM_THREADS: " + (m.lpNumThreads.empty() ? std::string("not set") : m.lpNumThreads) + "\n";
  out += "resolution " + std::to_string(m.width) + "x" + std::to_string(m.height) + ", quality " +
         std::to_string(m.quality) + (m.qualityName.empty() ? "" : " (" + m.qualityName + ")") + ", " +
         std::to_string(m.frames) + " frames of " + fixed(m.frameDt * 1000, 2) + " ms per scene after " +
         std::to_string(m.warmup) + " warm-up frames; quillmoor " + m.gameVersion + "\n\n";
  // Shared by the rows below. snprintf is given its size, so a longer row is cut at 511
  // characters.
  char line[512];
  // The titles, the units and the scene rows use the same widths, which have to change together; a
  // scene name longer than 10 characters pushes its row to the right.
  std::snprintf(line, sizeof line, "%-10s %8s %8s %9s %8s %8s %8s %8s %8s %6s\n", "scene", "median", "1% low",
                "worst", "mean", "logic", "physics", "draw", "present", "calls");
  out += line;
  std::snprintf(line, sizeof line, "%-10s %8s %8s %9s %8s %8s %8s %8s %8s %6s\n", "", "fps", "fps", "ms", "ms", "ms",
                "ms", "ms", "ms", "");
  out += line;
  for (const SceneFigures& s : scenes) {
    // drawCalls is printed as an int here (%6d), a pass's count further down as a double (%6.1f);
    // each format must match its field's type.
    std::snprintf(line, sizeof line, "%-10s %8.1f %8.1f %9.1f %8.2f %8.2f %8.2f %8.2f %8.2f %6d\n", s.scene.c_str(),
                  s.medianFps, s.lowFps, s.worstMs, s.meanMs, s.logicMs, s.physicsMs, s.drawMs, s.presentMs,
                  s.drawCalls);
    out += line;
  }
  // What the frames submit, which says where the drawing goes: the rasteriser
  // shades each vertex once per instance drawn, and pays for each call.
  out += "\ngeometry per frame (mean; thousands of triangles and vertices)\n";
  // Each heading is 22 wide, the width of its three columns with the spaces between them: 6 + 1 +
  // 7 + 1 + 7.
  std::snprintf(line, sizeof line, "%-10s %22s %22s %22s\n", "", "shadow map", "view", "minimap");
  out += line;
  std::snprintf(line, sizeof line, "%-10s %6s %7s %7s %6s %7s %7s %6s %7s %7s\n", "scene", "calls", "tris",
                "verts", "calls", "tris", "verts", "calls", "tris", "verts");
  out += line;
  for (const SceneFigures& s : scenes) {
    const auto k = [](double v) { return v / 1000; };
    std::snprintf(line, sizeof line, "%-10s %6.1f %7.1f %7.1f %6.1f %7.1f %7.1f %6.1f %7.1f %7.1f\n",
                  s.scene.c_str(), s.shadow.drawCalls, k(s.shadow.triangles), k(s.shadow.vertices), s.view.drawCalls,
                  k(s.view.triangles), k(s.view.vertices), s.minimap.drawCalls, k(s.minimap.triangles),
                  k(s.minimap.vertices));
    out += line;
  }
  // Found out first, so that the blank line before the drive texts is left out when no scene has
  // one.
  bool anyDrive = false;
  for (const SceneFigures& s : scenes) anyDrive = anyDrive || !s.drive.empty();
  if (anyDrive) {
    out += "\n";
    for (const SceneFigures& s : scenes) {
      if (!s.drive.empty()) out += s.scene + ": " + s.drive + "\n";
    }
  }
  return out;
}

std::string benchmarkJson(const MachineInfo& m, const std::vector<SceneFigures>& scenes) {
  Value machine = Value::object();
  machine.set("glRenderer", m.glRenderer);
  machine.set("glVersion", m.glVersion);
  machine.set("videoDriver", m.videoDriver);
  machine.set("cpu", m.cpu);
  machine.set("cpuThreads", static_cast<std::int64_t>(m.cpuThreads));
  machine.set("usableThreads", static_cast<std::int64_t>(m.usableThreads));
  machine.set("lpNumThreads", m.lpNumThreads.empty() ? Value() : Value(m.lpNumThreads));
  machine.set("width", m.width);
  machine.set("height", m.height);
  machine.set("quality", m.quality);
  machine.set("qualityName", m.qualityName);
  machine.set("gameVersion", m.gameVersion);
  machine.set("frameSeconds", m.frameDt);
  machine.set("frames", m.frames);
  machine.set("warmupFrames", m.warmup);
  Value list = Value::array();
  for (const SceneFigures& s : scenes) {
    Value v = Value::object();
    v.set("scene", s.scene);
    v.set("file", s.file);
    v.set("frames", s.frames);
    v.set("medianFps", s.medianFps);
    v.set("lowFps", s.lowFps);
    v.set("worstMs", s.worstMs);
    v.set("meanMs", s.meanMs);
    v.set("logicMs", s.logicMs);
    v.set("physicsMs", s.physicsMs);
    v.set("drawMs", s.drawMs);
    v.set("presentMs", s.presentMs);
    v.set("drawCalls", s.drawCalls);
    Value geometry = Value::object();
    // The first pair spells out the element type, since the bare braces of the other two have none
    // of their own and take it over. The pointers spare a copy of each PassLoad.
    for (const auto& [name, pass] : {std::pair<const char*, const PassLoad*>{"shadow", &s.shadow},
                                     {"view", &s.view}, {"minimap", &s.minimap}}) {
      Value p = Value::object();
      p.set("drawCalls", pass->drawCalls);
      p.set("triangles", pass->triangles);
      p.set("vertices", pass->vertices);
      geometry.set(name, std::move(p));
    }
    v.set("geometry", std::move(geometry));
    v.set("drive", s.drive);
    Value frames = Value::array();
    // Rounded to three decimals: 16.66667 becomes 16.667. The times stay in the order of the
    // frames.
    for (double ms : s.frameMs) frames.push(std::round(ms * 1000) / 1000);
    v.set("frameMs", std::move(frames));
    list.push(std::move(v));
  }
  Value doc = Value::object();
  doc.set("machine", std::move(machine));
  doc.set("scenes", std::move(list));
  return doc.toPrettyJson() + "\n";
}

namespace {

// A small RGBA picture held row by row from the top. It starts with 255 in each byte, opaque
// white. Fills, lines and text go through blend, which writes the three colours and leaves the
// fourth byte, so the picture stays opaque. blend also drops pixels outside the picture, so its
// callers need not clip.
struct Canvas {
  int width, height;
  std::vector<unsigned char> rgba;
  Canvas(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255) {}
  void blend(int x, int y, const unsigned char (&c)[3], float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    unsigned char* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    const float a = std::min(alpha, 1.0f);
    // Ink 30 at half coverage over white: 255 * 0.5 + 30 * 0.5 = 142.5, stored as 143.
    for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(std::lround(p[i] * (1 - a) + c[i] * a));
  }
  void fill(int x0, int y0, int x1, int y1, const unsigned char (&c)[3]) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) blend(x, y, c, 1);
  }
  // A line from (x0, y0) to (x1, y1), a pixel wide.
  void line(double x0, double y0, double x1, double y1, const unsigned char (&c)[3]) {
    // The extra 1 keeps the step below one pixel along the longer axis and `steps` above zero for
    // a line of no length. From x 0 to 3 there are 4 steps of 0.75.
    const int steps = static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      blend(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c, 1);
    }
  }
  // Text whose baseline starts at (x, y), from the font's atlas.
  void text(const FontAtlas* font, const std::string& s, float size, float x, float y, const unsigned char (&c)[3]) {
    if (!font) return;
    std::vector<GlyphQuad> quads;
    font->layoutLine(s, size, Vec2(x, y), quads);
    const std::vector<unsigned char>& atlas = font->pixels();
    const int n = FontAtlas::kAtlasSize;
    for (const GlyphQuad& q : quads) {
      for (int py = static_cast<int>(std::floor(q.min.y)); py < static_cast<int>(std::ceil(q.max.y)); ++py) {
        for (int px = static_cast<int>(std::floor(q.min.x)); px < static_cast<int>(std::ceil(q.max.x)); ++px) {
          // The share of the atlas this pixel covers, averaged.
          const float u0 = q.uvMin.x + (q.uvMax.x - q.uvMin.x) * (static_cast<float>(px) - q.min.x) / (q.max.x - q.min.x);
          const float u1 = q.uvMin.x + (q.uvMax.x - q.uvMin.x) * (static_cast<float>(px + 1) - q.min.x) / (q.max.x - q.min.x);
          const float v0 = q.uvMin.y + (q.uvMax.y - q.uvMin.y) * (static_cast<float>(py) - q.min.y) / (q.max.y - q.min.y);
          const float v1 = q.uvMin.y + (q.uvMax.y - q.uvMin.y) * (static_cast<float>(py + 1) - q.min.y) / (q.max.y - q.min.y);
          // The bounds are cut to the glyph's own atlas rectangle, which pixels at the quad's edge
          // reach beyond. The upper bound is at least ax0 + 1, so there is a texel to average even
          // when the text is drawn larger than the atlas holds it.
          const int ax0 = std::clamp(static_cast<int>(std::floor(std::max(u0, q.uvMin.x) * n)), 0, n - 1);
          const int ax1 = std::clamp(static_cast<int>(std::ceil(std::min(u1, q.uvMax.x) * n)), ax0 + 1, n);
          const int ay0 = std::clamp(static_cast<int>(std::floor(std::max(v0, q.uvMin.y) * n)), 0, n - 1);
          const int ay1 = std::clamp(static_cast<int>(std::ceil(std::min(v1, q.uvMax.y) * n)), ay0 + 1, n);
          float sum = 0;
          for (int ay = ay0; ay < ay1; ++ay)
            for (int ax = ax0; ax < ax1; ++ax) sum += atlas[static_cast<std::size_t>(ay) * n + static_cast<std::size_t>(ax)];
          // Coverage from 0 to 1: texels of 255, 255, 0 and 0 give 510 / (255 * 4) = 0.5.
          blend(px, py, c, sum / (255.0f * static_cast<float>((ax1 - ax0) * (ay1 - ay0))));
        }
      }
    }
  }
};

}  // namespace

// Stacks one panel per scene in a single picture and returns writePng's result. The trace is drawn
// after the grid, the axes and the target line, so it lies on top of them. Without a usable font
// the plot is still drawn, but with no text.
bool writeFrameTimePlot(const std::filesystem::path& file, const std::vector<SceneFigures>& scenes,
                        const std::filesystem::path& contentDir) {
  constexpr int kWidth = 960, kPanel = 170, kLeft = 52, kRight = 12, kTop = 24, kBottom = 18;
  constexpr double kTargetMs = 1000.0 / 60.0;
  const unsigned char ink[3] = {30, 30, 30}, grid[3] = {222, 222, 222}, target[3] = {210, 40, 40},
                      trace[3] = {30, 90, 200}, frame[3] = {150, 150, 150};
  FontAtlas font;
  const bool haveFont = font.load(findFont(contentDir, "DejaVuSans.ttf")).empty();
  const FontAtlas* f = haveFont ? &font : nullptr;
  Canvas c(kWidth, kPanel * std::max<int>(1, static_cast<int>(scenes.size())));
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const SceneFigures& s = scenes[i];
    const int top = static_cast<int>(i) * kPanel + kTop, bottom = static_cast<int>(i + 1) * kPanel - kBottom;
    const int left = kLeft, right = kWidth - kRight;
    // The scale: at least twice the 60 fps frame, enough for all but rare spikes
    // (those are cut at the top).
    double most = 2 * kTargetMs;
    if (!s.frameMs.empty()) {
      std::vector<double> sorted = s.frameMs;
      std::sort(sorted.begin(), sorted.end());
      // For 300 frames the index is 297, so the two longest times do not set the scale. If that
      // entry is 40 ms, `most` becomes 46.
      most = std::max(most, sorted[static_cast<std::size_t>(0.995 * static_cast<double>(sorted.size() - 1))] * 1.15);
    }
    // For 46 the step is 5 and the rounded top 50; with quick frames 33.3 becomes 35. The top thus
    // falls on a grid line.
    const double stepMs = most > 100 ? 25 : most > 50 ? 10 : 5;
    most = std::ceil(most / stepMs) * stepMs;
    // y grows downwards, so 0 ms lies at `bottom` and `most` at `top`. In the first panel, from 24
    // to 152, 25 ms on a scale of 50 lands at 88.
    auto yOf = [&](double ms) { return bottom - (std::min(ms, most) / most) * (bottom - top); };
    for (double ms = 0; ms <= most + 1e-9; ms += stepMs) {
      const int y = static_cast<int>(std::lround(yOf(ms)));
      c.line(left, y, right, y, grid);
      c.text(f, fixed(ms, 0), 11, 8, static_cast<float>(y) + 4, ink);
    }
    c.fill(left, top, left + 1, bottom + 1, frame);
    c.fill(left, bottom, right + 1, bottom + 1, frame);
    const double yTarget = yOf(kTargetMs);
    c.line(left, yTarget, right, yTarget, target);
    c.line(left, yTarget + 1, right, yTarget + 1, target);
    c.text(f, "16.7 ms", 11, static_cast<float>(right - 46), static_cast<float>(yTarget) - 3, target);
    const std::size_t n = s.frameMs.size();
    // Starts at 1 because a segment joins two frames; with fewer than two the loop does not run,
    // so n - 1 is not zero where it divides.
    for (std::size_t k = 1; k < n; ++k) {
      const double x0 = left + (right - left) * static_cast<double>(k - 1) / static_cast<double>(n - 1);
      const double x1 = left + (right - left) * static_cast<double>(k) / static_cast<double>(n - 1);
      c.line(x0, yOf(s.frameMs[k - 1]), x1, yOf(s.frameMs[k]), trace);
    }
    const std::string title = s.scene + (s.file.empty() ? "" : " (" + s.file + ")") + ": median " +
                              fixed(s.medianFps, 1) + " fps, 1% low " + fixed(s.lowFps, 1) + " fps, worst " +
                              fixed(s.worstMs, 1) + " ms; frame time in ms over " + std::to_string(s.frames) +
                              " frames";
    c.text(f, title, 13, static_cast<float>(left), static_cast<float>(top) - 8, ink);
  }
  return writePng(file, c.rgba.data(), c.width, c.height);
}

}  // namespace qm
