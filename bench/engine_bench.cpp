// Engine frame and scene-load costs.
//
//   build/release/quillmoor_bench
//
// Targets: a frame over 10,000 objects, 1,000 of them with per-frame work, under
// 1 ms on one core; a scene of 1,000 objects loaded from JSON in under 20 ms.

#include "game_types.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/platform_types.h"
#include "platform/ui/text.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qm {
namespace {

// Turns its object a little every frame: a stand-in for light per-frame game work.
class Spinner : public Component {
 public:
  float degreesPerSecond = 90;
  // The scene document gives this as a path such as "Group3/Item20", which names the spinner's own
  // object; that object also carries the Text the reference asks for.
  Ref<Text> label;
  void onUpdate(float dt) override {
    // Multiplying on the right turns the object about its own Y axis. Scaling by dt keeps the
    // speed per second the same at any frame rate: at 45.5 degrees per second, a 1/60 s frame
    // turns it by about 0.76 degrees.
    object().setLocalRotation(object().localRotation() * quatFromEuler({0, degreesPerSecond * dt, 0}));
  }
  // These names are the keys sceneDocument() writes, so a rename here needs the same rename there.
  static void reflect(TypeBuilder<Spinner>& t) {
    t.field("degreesPerSecond", &Spinner::degreesPerSecond).field("label", &Spinner::label);
  }
};

// Must run before a scene is loaded, because the document names its components by these type
// strings. Both benchmarks call it, so it runs more than once in a full run.
void registerAll() {
  registerPlatformTypes();
  registerGameTypes();
  Registry::global().add<Spinner>("Spinner");
}

// 100 groups of 100 objects, three levels deep; every tenth object spins.
Value sceneDocument(int objects) {
  Value roots = Value::array();
  int made = 0;
  for (int g = 0; made < objects; ++g) {
    Value group = Value::object();
    group.set("name", "Group" + std::to_string(g));
    Value children = Value::array();
    // The "+ 1" keeps a place for the group itself, which is counted only after its children. With
    // 150 objects, the first group takes 99 + 1 and the second stops at 49 children + 1, giving
    // exactly 150.
    for (int i = 0; i < 99 && made + 1 < objects; ++i) {
      Value child = Value::object();
      child.set("name", "Item" + std::to_string(i));
      child.set("position", Value(Value::Array{Value(i), Value(0), Value(g)}));
      Value comps = Value::array();
      Value text = Value::object();
      text.set("type", "Text");
      text.set("text", "Bin " + std::to_string(i));
      comps.push(text);
      if (i % 10 == 0) {
        Value spin = Value::object();
        spin.set("type", "Spinner");
        spin.set("degreesPerSecond", 45.5);
        spin.set("label", "Group" + std::to_string(g) + "/Item" + std::to_string(i));
        comps.push(spin);
      }
      child.set("components", comps);
      children.push(child);
      ++made;
    }
    group.set("children", children);
    roots.push(group);
    ++made;
  }
  Value doc = Value::object();
  doc.set("objects", roots);
  return doc;
}

void BM_FrameOverManyObjects(benchmark::State& state) {
  registerAll();
  const int objects = static_cast<int>(state.range(0));
  Engine engine;
  if (!engine.loadSceneFromValue("Bench", sceneDocument(objects)).empty()) {
    state.SkipWithError("scene did not load");
    return;
  }
  // The first frame after a load runs outside the timed loop, so its one-off work stays out of the
  // figure.
  engine.frame(1.0 / 60.0);
  const auto spinners = engine.findObjectsOfType<Spinner>();
  for (auto _ : state) engine.frame(1.0 / 60.0);
  state.counters["objects"] = objects;
  state.counters["per_frame_components"] = static_cast<double>(spinners.size());
}
BENCHMARK(BM_FrameOverManyObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SceneLoadFromFile(benchmark::State& state) {
  registerAll();
  const int objects = static_cast<int>(state.range(0));
  const auto dir = std::filesystem::temp_directory_path() / ("quillmoor-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "scenes");
  {
    // The inner scope closes the stream, so the whole file is on disk before the engine reads it.
    std::ofstream out(dir / "scenes" / "Bench.json");
    out << sceneDocument(objects).toPrettyJson();
  }
  EngineConfig cfg;
  cfg.contentDir = dir;
  Engine engine(cfg);
  for (auto _ : state) {
    const std::string error = engine.loadSceneNow("Bench");
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      // Leaves by break, not return, so the temporary directory is still removed below.
      break;
    }
  }
  state.counters["objects"] = objects;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SceneLoadFromFile)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

BENCHMARK_MAIN();
