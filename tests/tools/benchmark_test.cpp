// The benchmark command: its command line, the figures it makes of frame times,
// its JSON and plot, and a short offscreen run of the real game.

#include "tools/Benchmark.h"

#include "app/command_line.h"
#include "platform/core/value.h"
#include "platform/render/gl/gl_renderer.h"
#include "session/PlayerDataController.h"
#include "tests/support/fixture.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qm {
namespace {

// Binary mode keeps the bytes as they are, so two results can be compared byte for byte. A file
// that cannot be opened reads as an empty string.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Benchmark, TheCommandLineNamesScenesAndOptions) {
  const std::filesystem::path dir = test::freshDataDir();
  const BenchmarkOptions all = parseBenchmarkOptions({});
  std::vector<std::string> keys;
  for (const BenchmarkScene& s : all.scenes) keys.push_back(s.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"city", "snow", "summer", "free-roam", "parking", "menu"}));
  EXPECT_FALSE(all.quality);
  EXPECT_FALSE(all.offscreen);

  // Mixes both ways to give a value, "--quality=5" and "--frames 30". The scenes must come back in
  // the order typed, menu before city, not in the default order.
  const BenchmarkOptions some = parseBenchmarkOptions(
      {"menu", "city", "--quality=5", "--headless", "--frames", "30", "--warmup", "0", "--size", "320x180", "--json",
       (dir / "b.json").string(), "--plot", (dir / "b.png").string()});
  ASSERT_EQ(some.scenes.size(), 2u);
  EXPECT_EQ(some.scenes[0].key, "menu");
  EXPECT_EQ(some.scenes[1].key, "city");
  EXPECT_EQ(some.quality, 5);
  EXPECT_TRUE(some.offscreen);
  EXPECT_EQ(some.frames, 30);
  EXPECT_EQ(some.warmup, 0);
  EXPECT_EQ(some.width, 320);
  EXPECT_EQ(some.height, 180);
  EXPECT_EQ(some.json, dir / "b.json");
  // Checking that the files can be written leaves nothing behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(Benchmark, BadCommandLinesAreUsageErrors) {
  const std::filesystem::path dir = test::freshDataDir();
  // Each list breaks one rule: an unknown scene, a quality just above the 5 accepted earlier, an
  // option without its value, zero frames (though zero warm-up is fine), a size without a height,
  // a value on a plain switch, an output in an absent directory, an output that is itself a
  // directory, an absent content directory and an unknown option.
  const std::vector<std::vector<std::string>> bad = {
      {"downtown"},
      {"--quality", "6"},
      {"--quality"},
      {"--frames", "0"},
      {"--size", "1280"},
      {"--headless=yes"},
      {"--json", (dir / "missing" / "b.json").string()},
      {"--plot", dir.string()},
      {"--content-dir", (dir / "nothing").string()},
      {"--fast"},
  };
  for (const auto& args : bad) EXPECT_THROW(parseBenchmarkOptions(args), UsageError) << args[0];
}

TEST(Benchmark, FiguresComeFromTheCountedFrames) {
  // 100 frames: 98 of 10 ms, one of 20 ms and one of 50 ms.
  std::vector<FrameSample> samples(100, FrameSample{10, 4, 2, 3, 1});
  // A sample holds the whole frame, then logic, physics, drawing and present, in milliseconds. The
  // parts add up to the whole, here 4 + 12 + 3 + 1 = 20, so each slow frame has one part to blame:
  // physics here, mainly logic in the next.
  samples[40] = FrameSample{20, 4, 12, 3, 1};
  samples[70] = FrameSample{50, 40, 2, 7, 1};
  const SceneFigures f = summarizeFrames("city", samples);
  EXPECT_EQ(f.frames, 100);
  // The median frame takes 10 ms, and 1000 / 10 is 100 fps; two slow frames do not move it.
  EXPECT_DOUBLE_EQ(f.medianFps, 100);
  // 1 % of 100 frames is one: the second slowest marks the 1st percentile.
  EXPECT_DOUBLE_EQ(f.lowFps, 50);
  EXPECT_DOUBLE_EQ(f.worstMs, 50);
  // The mean does feel the slow frames: 1050 ms over 100 frames is 10.5 ms.
  EXPECT_DOUBLE_EQ(f.meanMs, (98 * 10 + 20 + 50) / 100.0);
  EXPECT_DOUBLE_EQ(f.logicMs, (99 * 4 + 40) / 100.0);
  EXPECT_DOUBLE_EQ(f.physicsMs, (99 * 2 + 12) / 100.0);
  EXPECT_DOUBLE_EQ(f.drawMs, (99 * 3 + 7) / 100.0);
  EXPECT_DOUBLE_EQ(f.presentMs, 1);
  // The times keep the order of the frames instead of being sorted, so the 50 ms frame is still at
  // index 70.
  ASSERT_EQ(f.frameMs.size(), 100u);
  EXPECT_EQ(f.frameMs[70], 50);
  // A scene without samples must give a count of zero, although there is no median or mean to
  // take.
  EXPECT_EQ(summarizeFrames("menu", {}).frames, 0);
}

// The 16 processor threads and the 2 usable ones differ on purpose, so mixing up the two fields
// would show in the JSON.
MachineInfo someMachine() {
  MachineInfo m;
  m.glRenderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  m.glVersion = "4.5 (Core Profile) Mesa 22.3.6";
  m.cpuThreads = 16;
  m.usableThreads = 2;
  m.lpNumThreads = "2";
  m.width = 1280;
  m.height = 720;
  m.quality = 1;
  return m;
}

TEST(Benchmark, TheJsonHoldsTheMachineAndOneObjectPerScene) {
  std::vector<FrameSample> samples(10, FrameSample{20, 5, 5, 5, 5});
  std::vector<SceneFigures> scenes = {summarizeFrames("city", samples), summarizeFrames("menu", samples)};
  // summarizeFrames is given only the short scene key, so the scene's file name is filled in
  // separately.
  scenes[0].file = "Garbage_Truck_Environmnet_Final_05";
  const Value doc = Value::parseJson(benchmarkJson(someMachine(), scenes));
  const Value* machine = doc.find("machine");
  ASSERT_TRUE(machine && machine->isObject());
  EXPECT_EQ(machine->find("glRenderer")->asString(), "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(machine->find("lpNumThreads")->asString(), "2");
  EXPECT_EQ(machine->find("width")->asInt(), 1280);
  EXPECT_EQ(machine->find("usableThreads")->asInt(), 2);
  const Value* list = doc.find("scenes");
  ASSERT_TRUE(list && list->isArray());
  ASSERT_EQ(list->asArray().size(), 2u);
  const Value& city = list->asArray()[0];
  EXPECT_EQ(city.find("scene")->asString(), "city");
  EXPECT_EQ(city.find("file")->asString(), "Garbage_Truck_Environmnet_Final_05");
  for (const char* key : {"medianFps", "lowFps", "worstMs", "logicMs", "physicsMs", "drawMs", "presentMs"})
    EXPECT_TRUE(city.find(key) && city.find(key)->isNumber()) << key;
  // Every frame took 20 ms, and 1000 / 20 is 50 fps.
  EXPECT_DOUBLE_EQ(city.find("medianFps")->asDouble(), 50);
  EXPECT_EQ(city.find("frameMs")->asArray().size(), 10u);

  // With the variable unset the key stays in the JSON and holds null, so a reader can tell "not
  // set" from a missing entry.
  MachineInfo unset = someMachine();
  unset.lpNumThreads.clear();
  EXPECT_TRUE(Value::parseJson(benchmarkJson(unset, {})).find("machine")->find("lpNumThreads")->isNull());
}

TEST(Benchmark, ThePlotHasAPanelPerSceneWithTheSixtyFpsLine) {
  std::vector<FrameSample> samples;
  // Every 50th frame takes 30 ms and the others 12 ms, so the trace runs on both sides of the 16.7
  // ms that 60 fps allows.
  for (int i = 0; i < 200; ++i) samples.push_back(FrameSample{i % 50 == 0 ? 30.0 : 12.0, 0, 0, 0, 0});
  const std::vector<SceneFigures> scenes = {summarizeFrames("city", samples), summarizeFrames("snow", samples)};
  const std::filesystem::path file = test::freshDataDir() / "plot.png";
  ASSERT_TRUE(writeFrameTimePlot(file, scenes, test::contentDir()));
  std::vector<unsigned char> px;
  int w = 0, h = 0;
  ASSERT_TRUE(readPng(file, px, w, h));
  EXPECT_EQ(w, 960);
  // The panels are stacked, 170 pixels for each scene, so the height grows with the number of
  // scenes.
  EXPECT_EQ(h, 2 * 170);
  // Pixels are stored row by row with four bytes each, so (x, y) starts at byte (y * w + x) * 4.
  auto at = [&](int x, int y) { return &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4]; };
  // In each panel, a row of the line's red across the middle of the graph, and the
  // trace's blue somewhere.
  for (int panel = 0; panel < 2; ++panel) {
    bool red = false, blue = false;
    // Panel 1 covers rows 170 to 339. One column is enough to find the red line, since it runs
    // across the graph; the trace can be anywhere, so its search spans the width.
    for (int y = panel * 170; y < (panel + 1) * 170; ++y) {
      const unsigned char* p = at(w / 2, y);
      red = red || (p[0] > 180 && p[1] < 80 && p[2] < 80);
      for (int x = 60; x < w - 20 && !blue; x += 3) {
        const unsigned char* q = at(x, y);
        // The limit on red keeps white and light grey pixels, which are high in blue too, from
        // counting as the trace.
        blue = q[2] > 150 && q[0] < 80;
      }
    }
    EXPECT_TRUE(red) << panel;
    EXPECT_TRUE(blue) << panel;
  }
  // A file that cannot be written is reported by the return value.
  EXPECT_FALSE(writeFrameTimePlot(test::freshDataDir() / "missing" / "plot.png", scenes, test::contentDir()));
}

TEST(Benchmark, AShortOffscreenRunPrintsTheFiguresAndLeavesTheProfileAlone) {
  // A player's profile with the High Quality switch on: the run draws at its
  // quality (Ultra) and never writes to it.
  const std::filesystem::path player = test::freshDataDir();
  {
    // The game's own controller writes the profile, so the file has the form the command will
    // read. The enclosing block destroys this engine before the command starts on the same
    // directory.
    test::resetStatics();
    EngineConfig config;
    config.contentDir = test::contentDir();
    config.dataDir = player;
    Engine engine(config);
    engine.instantiate(engine.templateAsset("PlayerDataController"));
    ASSERT_TRUE(PlayerDataController::Instance);
    PlayerDataController::Instance->playerData.isHighQuality = true;
    PlayerDataController::Instance->Save();
    test::resetStatics();
  }
  const std::filesystem::path profile = player / "GameState.Gd";
  ASSERT_TRUE(std::filesystem::exists(profile));
  // The bytes of the profile and the number of directory entries are both noted, so the checks
  // after the run notice a changed file as well as an added one.
  const std::string before = readAll(profile);
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(player), {});

  const std::filesystem::path out = test::freshDataDir();
  // env sets the thread count for the child process alone. The log, JSON and plot go to a second
  // directory, as they would otherwise change the entry count of the player's.
  const test::ProcessResult r = test::runProcess(
      {"env", "LP_NUM_THREADS=2", QM_GAME_EXE, "benchmark", "city", "--headless", "--frames", "12", "--warmup", "3",
       "--size", "320x180", "--data-dir", player.string(), "--json", (out / "b.json").string(), "--plot",
       (out / "b.png").string()},
      out / "log.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("renderer: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("LP_NUM_THREADS: 2"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("resolution 320x180, quality 5"), std::string::npos) << r.output;
  // The leading newline and trailing space ask for a line that starts with the bare key, which the
  // "city: autopilot" line cannot satisfy.
  EXPECT_NE(r.output.find("\ncity "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("city: autopilot along"), std::string::npos) << r.output;

  const Value doc = Value::parseJson(readAll(out / "b.json"));
  ASSERT_EQ(doc.find("scenes")->asArray().size(), 1u);
  const Value& city = doc.find("scenes")->asArray()[0];
  // The 3 warm-up frames are not counted, so this is 12 and not 15.
  EXPECT_EQ(city.find("frames")->asInt(), 12);
  // Times depend on the machine, so they are only required to be above zero.
  EXPECT_GT(city.find("medianFps")->asDouble(), 0);
  EXPECT_GT(city.find("drawMs")->asDouble(), 0);
  EXPECT_GT(city.find("physicsMs")->asDouble(), 0);
  EXPECT_GT(city.find("drawCalls")->asInt(), 0);
  // What each pass submitted: the city has a shadow, a view and a minimap.
  const Value* geometry = city.find("geometry");
  ASSERT_NE(geometry, nullptr);
  for (const char* pass : {"shadow", "view", "minimap"}) {
    const Value* p = geometry->find(pass);
    ASSERT_NE(p, nullptr) << pass;
    EXPECT_GT(p->find("triangles")->asDouble(), 0) << pass;
    // Triangles of a mesh share vertices, so fewer vertices than triangles is normal. A quarter is
    // a loose lower bound: 1000 triangles need at least 250 vertices to pass.
    EXPECT_GE(p->find("vertices")->asDouble(), p->find("triangles")->asDouble() / 4) << pass;
  }
  EXPECT_NE(r.output.find("geometry per frame"), std::string::npos) << r.output;
  std::vector<unsigned char> px;
  int w = 0, h = 0;
  EXPECT_TRUE(readPng(out / "b.png", px, w, h));

  EXPECT_EQ(readAll(profile), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(player), {}), filesBefore);

  // An unknown scene: a usage error before anything runs, and no files.
  const test::ProcessResult bad =
      test::runProcess({QM_GAME_EXE, "benchmark", "downtown", "--json", (out / "c.json").string()}, out / "bad.txt");
  EXPECT_EQ(bad.status, kExitBadUsage);
  EXPECT_NE(bad.output.find("unknown scene 'downtown'"), std::string::npos) << bad.output;
  // The JSON path lies in an existing directory, so the file is absent because the command was
  // refused, not because it could not be written.
  EXPECT_FALSE(std::filesystem::exists(out / "c.json"));
}

}  // namespace
}  // namespace qm
