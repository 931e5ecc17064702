// Scene and template loading, copies, kept objects and scene data errors.

#include "tests/support/fixture.h"
#include "tests/support/test_components.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Turns a missing component into an exception, so a wrong path or changed test data ends the test
// with a message that names the path instead of a null dereference. The reference is good only as
// long as the object it belongs to.
Holder& holderAt(Engine& e, const std::string& path) {
  Holder* h = objectAt(e, path).getComponent<Holder>();
  if (!h) throw std::runtime_error("no Holder at " + path);
  return *h;
}

// Checks reference remapping from three sides: references between parts of the template, a
// reference to another template, and a reference from a scene object outside the copy to a part
// inside it.
TEST(Scenes, TemplateInstancesInSceneDataAreDeepCopiesWithTheirOwnReferences) {
  auto engine = makeEngine();
  // loadSceneNow returns the error text, so an empty result means success. It is an ASSERT because
  // the objects looked up below would not exist after a failed load.
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  SceneObject& truck = objectAt(*engine, "Truck");
  EXPECT_EQ(truck.tag(), "PlayerMain");
  EXPECT_EQ(truck.position(), Vec3(5, 0, 0));
  Holder& h = holderAt(*engine, "Truck");
  // References inside the template now point into this copy.
  EXPECT_EQ(h.target.get(), &objectAt(*engine, "Truck/Body/Arm"));
  // A reference may name a component rather than an object. The addresses are compared, so an
  // equal-looking Holder in another copy would not pass.
  EXPECT_EQ(h.peer.get(), &holderAt(*engine, "Truck/Body/Arm"));
  // The size has to be certain before the two elements are indexed.
  ASSERT_EQ(h.targets.size(), 2u);
  EXPECT_EQ(h.targets[0].get(), &objectAt(*engine, "Truck/Body"));
  EXPECT_EQ(h.targets[1].get(), &truck);
  // A reference to another template stays a template reference.
  ASSERT_TRUE(h.blueprint);
  EXPECT_EQ(h.blueprint->templateName(), "TestBin");
  EXPECT_FALSE(h.blueprint->inScene());
  // Overrides and references from the scene into the copy.
  EXPECT_EQ(holderAt(*engine, "Truck/Body/Arm").count, 7);
  // Gate is not part of the truck, so its reference can be resolved only once the template has
  // been expanded in place.
  EXPECT_EQ(holderAt(*engine, "Gate").target.get(), &objectAt(*engine, "Truck/Body/Arm"));
  // The template asset itself is untouched.
  EXPECT_EQ(engine->templateAsset("TestTruck").findChild("Body/Arm")->getComponent<Holder>()->count, 3);
}

TEST(Scenes, RunTimeCopiesAreIndependentAndPlaced) {
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  const SceneObject& tmpl = engine->templateAsset("TestTruck");
  SceneObject& yard = objectAt(*engine, "Yard");
  // The position, rotation and parent are handed over together. The checks below expect position()
  // and the yaw to equal the arguments although the copy hangs under Yard, and they allow a small
  // rounding error.
  SceneObject& one = engine->instantiate(tmpl, Vec3(10, 0, 0), quatFromEuler({0, 90, 0}), &yard);
  SceneObject& two = engine->instantiate(tmpl);
  Holder& h1 = *one.getComponent<Holder>();
  Holder& h2 = *two.getComponent<Holder>();
  EXPECT_EQ(h1.target.get(), one.findChild("Body/Arm"));
  EXPECT_EQ(h2.target.get(), two.findChild("Body/Arm"));
  // The write goes through the copied reference on purpose. If both copies still shared a peer, or
  // pointed at the template's Arm, the 99 would show up in the second copy, which must keep the
  // template's 3.
  h1.peer->count = 99;
  EXPECT_EQ(h2.peer->count, 3);
  EXPECT_EQ(one.parent(), &yard);
  EXPECT_NEAR(glm::distance(one.position(), Vec3(10, 0, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(one.eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_FALSE(one.findChild("Body/Arm")->shown());  // copied hidden stays hidden
  // Copying an object of the scene copies its current configuration.
  h1.label = "changed";
  // The source here is an object of the scene, not a template. The copy has to take the label set
  // a moment ago, while its target must again lead into its own Body/Arm and not into that of the
  // first copy.
  SceneObject& three = engine->instantiate(one);
  EXPECT_EQ(three.getComponent<Holder>()->label, "changed");
  EXPECT_EQ(three.getComponent<Holder>()->target.get(), three.findChild("Body/Arm"));
}

TEST(Scenes, LoadingDiscardsTheSceneButKeepsObjectsMarkedToSurvive) {
  // The journal is shared by the tests of the program, so what earlier ones recorded has to go
  // before this engine starts to write.
  journal().clear();
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  SceneObject& keeper = engine->createObject("Keeper");
  keeper.addComponent<Recorder>().id = "keeper";
  engine->keepAcrossLoads(keeper);
  // A Ref is used because it can be asked after the load whether its object still exists. A plain
  // pointer to Yard would dangle by then.
  Ref<SceneObject> yard(objectAt(*engine, "Yard"));
  // This frame lets the components of Yard and Keeper start. Clearing the journal afterwards
  // leaves just the entries of the load, and the later check for start entries cannot pick up
  // these first ones.
  runFrames(*engine, 1);
  journal().clear();
  engine->loadScene("TestMenu");  // between frames: at once
  EXPECT_EQ(engine->sceneName(), "TestMenu");
  EXPECT_FALSE(yard);
  EXPECT_NE(engine->find("Keeper"), nullptr);
  EXPECT_NE(engine->find("Menu"), nullptr);
  // The exact list fixes the order: the old object is disabled and destroyed before the new one is
  // created and enabled. It also shows that Keeper gets no callback during the load and that
  // menu.start waits for the next frame.
  EXPECT_THAT(journal(), ElementsAre("yard.disable", "yard.destroy", "menu.create", "menu.enable"));
  runFrames(*engine, 1);
  EXPECT_THAT(journalOf("start"), ElementsAre("menu.start"));  // the kept object does not start again
}

TEST(Scenes, ASceneLoadRequestedDuringAFrameTakesEffectAtItsEnd) {
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  // This reference dies with the old scene at the end of the frame run below, so it must not be
  // touched after runFrames.
  auto& yard = *objectAt(*engine, "Yard").getComponent<Recorder>();
  bool sawOldSceneLate = false;
  // The callback captures locals by reference, which holds because it runs inside runFrames, while
  // they are still alive. The flag starts as false, so the later check also proves that the
  // callback ran.
  yard.schedule(0, [&] {
    engine->loadScene("TestMenu");
    sawOldSceneLate = engine->find("Yard") != nullptr;
  });
  runFrames(*engine, 1);
  EXPECT_TRUE(sawOldSceneLate);
  EXPECT_EQ(engine->sceneName(), "TestMenu");
}

TEST(Scenes, BackgroundLoadKeepsTheCurrentSceneRunningForAFrame) {
  journal().clear();
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  // With one frame behind it, Yard is past its start and in normal running when the background
  // load is requested.
  runFrames(*engine, 1);
  engine->loadSceneInBackground("TestMenu");
  EXPECT_TRUE(engine->sceneLoadPending());
  journal().clear();
  // A single frame has to do both: update the old scene once more and then switch. The list of
  // updates below has no entry from the menu, so the new scene does not update in the frame that
  // brings it in.
  runFrames(*engine, 1);
  EXPECT_EQ(engine->sceneName(), "TestMenu");
  EXPECT_THAT(journalOf("update"), ElementsAre("yard.update"));  // the old scene's last frame
  EXPECT_FALSE(engine->sceneLoadPending());
}

TEST(Scenes, AFailedLoadLeavesTheCurrentSceneAndLogsWhereTheDataIsWrong) {
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestMenu"), "");
  // loadScene gives no result that is checked here; the failure is seen through the log and
  // through the scene that stays. The message has to lead from the file to the object, the
  // component and the field.
  engine->loadScene("TestBroken");
  EXPECT_EQ(engine->sceneName(), "TestMenu");
  EXPECT_NE(engine->find("Menu"), nullptr);
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "TestBroken.json: object 'Oops', component Holder, field "
                                                      "'count': expected an integer, found a string"));
  // The same rule for the background path, with a file that does not exist. The two frames give
  // the request time to be carried out and to fail.
  engine->loadSceneInBackground("NoSuchScene");
  runFrames(*engine, 2);
  EXPECT_EQ(engine->sceneName(), "TestMenu");
  EXPECT_TRUE(engine->log().contains(LogLevel::Error, "NoSuchScene.json: cannot be read"));
}

// Each row is well-formed JSON with one fault in its content, so the error must come from the
// scene loader and not from the parser.
TEST(Scenes, SceneDataErrorsNameThePlace) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Faults inside components are placed by object path: offset [1, 2] on child B of A is reported
  // for 'A/B' as 2 numbers where 3 are expected. An unknown key or a missing name in the object
  // entry is placed by index, as in objects[0].
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "object 'A': unknown component type 'Nope'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "cout": 1}]}]})",
       "object 'A', component Holder: unknown field 'cout'"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Holder", "offset": [1, 2]}]}]}]})",
       "object 'A/B', component Holder, field 'offset': expected an array of 3 numbers, found an array of 2"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "A/Missing"}]}]})",
       "field 'target': no object at path 'A/Missing' (nothing named 'A/Missing')"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "peer": "B"}]}, {"name": "B"}]})",
       "field 'peer': object 'B' has no Holder component"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "B"}]}, {"name": "B"}, {"name": "B"}]})",
       "object path 'B' is ambiguous: 2 objects are named 'B'"},
      {R"({"objects": [{"name": "A", "colour": "red"}]})", "objects[0]: unknown key 'colour'"},
      {R"({"objects": [{"tag": "x"}]})", "objects[0]: an object needs a \"name\""},
      {R"({"objects": [{"name": "A", "layer": 40}]})", "object 'A': layer 40 is outside 0..31"},
      {R"({"objects": [{"name": "A", "template": "NoSuchTemplate"}]})", "NoSuchTemplate.json: cannot be read"},
      {R"({"objects": [{"name": "A", "template": "TestLoopA"}]})", "template 'TestLoopA' contains itself"},
      {R"({"objects": [{"name": "A", "template": "../scenes/TestMenu"}]})",
       "'../scenes/TestMenu' is not a valid template name"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "blueprint": {"template": "TestBin", "x": 1}}]}]})",
       "unknown key 'x' in a template reference"},
      {R"({"objs": []})", "unknown key 'objs'"},
  };
  for (const Case& c : cases) {
    // A new engine per row keeps the check for empty roots honest: whatever is found there was
    // left behind by this load.
    auto engine = makeEngine();
    const std::string error = engine->loadSceneFromValue("Bad", Value::parseJson(c.json));
    EXPECT_THAT(error, HasSubstr(c.message)) << c.json;
    // A failed load must not leave half a scene, even when the fault is found after the object
    // itself could have been made, as with a reference to a missing path.
    EXPECT_TRUE(engine->roots().empty()) << c.json;
  }
}

TEST(Scenes, MalformedJsonNamesLineAndColumn) {
  try {
    Value::parseJson("{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}");
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("line 3, column"));
  }
}

// ---- bad scene files ------------------------------------------------------------------

// An engine whose content directory is a fresh one, with `scene` as scenes/Bad.json.
struct SceneFiles {
  // The initializer runs before the constructor body, so the directory is known when the body
  // builds paths from it.
  std::filesystem::path dir = freshDataDir();
  std::unique_ptr<Engine> engine;
  // The two content folders are made before the engine, and the engine's own data goes to a
  // subfolder, so nothing it writes can mix with the scenes under test.
  SceneFiles() {
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    EngineConfig cfg;
    cfg.contentDir = dir;
    cfg.dataDir = dir / "data";
    engine = std::make_unique<Engine>(cfg);
  }
  // Gives just the path and creates nothing. Tests also use it to put a directory or a pipe where
  // a scene file would be.
  std::filesystem::path file(const std::string& name = "Bad") const { return dir / "scenes" / (name + ".json"); }
  // The temporary stream is closed at the end of the statement, so the text is on disk when a load
  // follows. Binary mode keeps the bytes as given, and writing the same name again replaces the
  // old content.
  void write(const std::string& text, const std::string& name = "Bad") const {
    std::ofstream(file(name), std::ios::binary) << text;
  }
};

// For example, nested(3) is "[[[]]]": the result has 2 * depth characters, and bracket number n
// stands at index n - 1.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Scenes, BadFilesAreSceneErrorsNamingTheFileAndThePlace) {
  struct Case {
    // Used for the trace in place of the text, which in the deep case holds 400000 brackets.
    const char* name;
    std::string text;
    // Columns count from 1. In the number case, column 72 is where the 1 of 1e400 stands.
    std::string message;
  };
  // With p as the index of "[[", the first weights bracket is in column p + 1 and opens level 6.
  // Level n is therefore in column p + n - 5, which makes p + 24996 for level 25001.
  const std::string tooDeep = R"({"objects": [{"name": "A", "components": [{"type": "Holder", "weights": )" +
                              nested(200000) + "}]}]}";
  // Five levels are open where the weights start; the bracket of level 25001 is the culprit.
  const Case cases[] = {
      {"nested too deeply", tooDeep,
       "Bad.json: invalid JSON at line 1, column " + std::to_string(tooDeep.find("[[") + 24996) +
           ": nesting deeper than 25000 levels of arrays and objects"},
      {"a number beyond a double",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder", "amount": 1e400}]}]})",
       "Bad.json: invalid JSON at line 1, column 72 (objects[0].components[0].amount): the number 1e400 is too "
       "large for a number"},
      {"a key given twice", "{\"objects\": [{\"name\": \"A\",\n \"tag\": \"x\", \"name\": \"B\"}]}",
       "Bad.json: invalid JSON (objects[0].name): the key \"name\" appears twice in one object"},
      {"a component field given twice",
       R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 1, "count": 2}]}]})",
       "(objects[0].components[0].count): the key \"count\" appears twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory and engine for each case, so neither an earlier Bad.json nor earlier objects
    // can affect the result.
    SceneFiles files;
    files.write(c.text);
    EXPECT_THAT(files.engine->loadSceneNow("Bad"), HasSubstr(c.message));
    EXPECT_TRUE(files.engine->roots().empty());
  }
}

TEST(Scenes, SomethingOtherThanAFileInTheScenesPlaceIsRefusedWithoutWaiting) {
  SceneFiles files;
  std::filesystem::create_directories(files.file("Folder"));
  // Opening a pipe for reading waits until somebody opens it for writing, and nobody does here. If
  // the loader opened the path before looking at its type, this test would hang instead of
  // failing.
  ASSERT_EQ(::mkfifo(files.file("Pipe").c_str(), 0600), 0);
  EXPECT_THAT(files.engine->loadSceneNow("Folder"), HasSubstr("Folder.json: is a directory, not a file"));
  EXPECT_THAT(files.engine->loadSceneNow("Pipe"), HasSubstr("Pipe.json: is not a regular file"));
  // The background path has to refuse the pipe as well, or the wait would merely move to another
  // place.
  files.engine->loadSceneInBackground("Pipe");
  runFrames(*files.engine, 2);
  EXPECT_TRUE(files.engine->log().contains(LogLevel::Error, "Pipe.json: is not a regular file"));
}

TEST(Scenes, DeepHierarchiesLoadWithTheirPathsAndErrorsNameTheDeepObject) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer build's stack frames are many times larger; the engine walks trees
  // recursively, so this build is tried on a shallower one.
  constexpr int kDepth = 1000;
#else
  // Each object on the way down opens two JSON levels, its brace and its children array. With the
  // outer two and the leaf's three, that makes 2 * 10000 + 5 = 20005 levels, under the 25000
  // allowed for scene files; a depth above 12497 would hit that limit instead.
  constexpr int kDepth = 10000;
#endif
  std::string text = R"({"objects": [)";
  // The openings are written outermost first, then the leaf, then as many closings. With a depth
  // of 2 the object paths are L0, L0/L1 and L0/L1/Leaf, which is how the path below is put
  // together.
  for (int i = 0; i < kDepth; ++i) text += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
  text += R"({"name": "Leaf", "components": [{"type": "Holder", "count": COUNT}]})";
  for (int i = 0; i < kDepth; ++i) text += "]}";
  text += "]}";
  std::string path;
  for (int i = 0; i < kDepth; ++i) path += "L" + std::to_string(i) + "/";
  path += "Leaf";

  SceneFiles files;
  // COUNT is a placeholder that occurs once in the text. Both replacements work on a copy, so this
  // index stays right for the second one.
  const std::size_t at = text.find("COUNT");
  files.write(std::string(text).replace(at, 5, "7"));
  ASSERT_EQ(files.engine->loadSceneNow("Bad"), "");
  SceneObject* leaf = files.engine->find(path);
  ASSERT_NE(leaf, nullptr);
  // Lookup by path and building the path from the object must agree over the whole depth.
  EXPECT_EQ(leaf->path(), path);
  EXPECT_TRUE(leaf->shown());
  EXPECT_EQ(leaf->getComponent<Holder>()->count, 7);

  // Bad.json is overwritten and loaded into the same engine, now with a string where an integer
  // belongs, so the message has to carry the full path of the deepest object.
  files.write(std::string(text).replace(at, 5, "\"seven\""));
  EXPECT_THAT(files.engine->loadSceneNow("Bad"),
              HasSubstr("object '" + path + "', component Holder, field 'count': expected an integer"));
}

TEST(Json, NestingIsBoundedAndTheBoundItselfReads) {
  // The deepest permitted text must survive reading and writing back. Its output has no blanks, so
  // its length is again two characters per level.
  EXPECT_EQ(Value::parseJson(nested(Value::kMostJsonDepth)).toJson().size(), 2 * Value::kMostJsonDepth);
  for (std::size_t depth : {Value::kMostJsonDepth + 1, std::size_t{200000}}) {
    try {
      Value::parseJson("\n" + nested(depth));
      // A non-fatal failure, so the other depth is still tried.
      ADD_FAILURE() << "no error at depth " << depth;
    } catch (const DataError& e) {
      EXPECT_THAT(e.what(), HasSubstr("line 2, column 513: nesting deeper than 512 levels")) << depth;
    }
  }
  // Objects count as levels too, and brackets inside strings do not.
  EXPECT_THROW(Value::parseJson(std::string(600, '{').replace(0, 0, "")), DataError);
  EXPECT_NO_THROW(Value::parseJson("[\"" + std::string(5000, '[') + "\"]"));
}

TEST(Scenes, SceneNamesCannotLeaveTheContentDirectory) {
  auto engine = makeEngine();
  // The names cover a step up to the parent folder, an absolute path, a leading dot and a
  // backslash. The expected message speaks of the name, so the refusal is not a mere failure to
  // find a file.
  for (const char* name : {"../secret", "/etc/passwd", ".hidden", "a\\b", ""}) {
    EXPECT_THAT(engine->loadSceneNow(name), HasSubstr("is not a valid scene name")) << name;
  }
  // Names with blanks, as the parking scene has, are fine.
  EXPECT_EQ(engine->scenePath("Prado_Parking Environment New").filename(), "Prado_Parking Environment New.json");
}

TEST(Scenes, LookupsByTagTypeAndPath) {
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  EXPECT_EQ(engine->findWithTag("PlayerMain"), &objectAt(*engine, "Truck"));
  // Lookup by name needs no path: Body is found although it lies below Truck.
  EXPECT_EQ(engine->findNamed("Body"), &objectAt(*engine, "Truck/Body"));
  EXPECT_EQ(engine->findNamed("Arm"), nullptr);  // hidden
  // Hiding Truck also takes its descendants out of the lookups that follow, which is what the
  // counts below rest on.
  objectAt(*engine, "Truck").setShown(false);
  EXPECT_EQ(engine->findWithTag("PlayerMain"), nullptr);  // hidden objects are not found by tag
  EXPECT_EQ(engine->findObjectOfType<Recorder>(), objectAt(*engine, "Yard").getComponent<Recorder>());
  EXPECT_EQ(engine->findObjectsOfType<Holder>().size(), 1u);  // only the gate's is shown
  // The three are on Truck, on Truck/Body/Arm and on Gate.
  EXPECT_EQ(engine->findObjectsOfType<Holder>(true).size(), 3u);
  // The search begins at the object itself: Arm finds its own Holder, while Body has none and goes
  // up to Truck. Both answers come although Truck is hidden at this point.
  EXPECT_EQ(objectAt(*engine, "Truck/Body/Arm").getComponentInParent<Holder>()->label, "arm");
  EXPECT_EQ(objectAt(*engine, "Truck/Body").getComponentInParent<Holder>()->label, "truck");
}

// The type look-ups answer from a list kept between changes of the tree: after
// every kind of change they must give what a walk of the tree gives.
TEST(Scenes, TypeLookupsFollowEveryChangeOfTheTree) {
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  // The reference answer, collected afresh from the roots on each call. Order counts too, since
  // the vectors are compared element by element.
  const auto walked = [&](bool includeHidden) {
    std::vector<Holder*> out;
    for (const auto& r : engine->roots()) {
      for (Holder* h : r->getComponentsInChildren<Holder>(includeHidden)) out.push_back(h);
    }
    return out;
  };
  const SceneObject& tmpl = engine->templateAsset("TestTruck");
  // Set by the step that copies the template and used by the step that destroys the copy, so these
  // two must stay in this order.
  SceneObject* copy = nullptr;
  // The steps build on each other and cannot be reordered freely. Gate, for instance, is moved
  // under Yard first and is then looked up as Yard/Gate to be moved back.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"hide", [&] { objectAt(*engine, "Truck").setShown(false); }},
      {"show", [&] { objectAt(*engine, "Truck").setShown(true); }},
      {"show a hidden child", [&] { objectAt(*engine, "Truck/Body/Arm").setShown(true); }},
      {"add a component", [&] { objectAt(*engine, "Yard").addComponent<Holder>(); }},
      {"move under another parent", [&] { objectAt(*engine, "Gate").setParent(&objectAt(*engine, "Yard")); }},
      {"move to the roots", [&] { objectAt(*engine, "Yard/Gate").setParent(nullptr); }},
      {"copy a template", [&] { copy = &engine->instantiate(tmpl, &objectAt(*engine, "Yard")); }},
      {"destroy at the end of the frame", [&] {
         // destroy only marks the copy here; the frame has to run before the tree is really
         // changed.
         engine->destroy(*copy);
         runFrames(*engine, 1);
       }},
      {"load the scene again", [&] { ASSERT_EQ(engine->loadSceneNow("TestYard"), ""); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Asked before the change, so that a stale list would show.
    ASSERT_EQ(engine->findObjectsOfType<Holder>(), walked(false));
    // The lookup with hidden objects is asked as well, so both kinds of answer have been given
    // before the tree changes.
    ASSERT_EQ(engine->findObjectsOfType<Holder>(true), walked(true));
    // An ASSERT that fails inside a step leaves only that lambda; the comparisons below still run.
    change();
    EXPECT_EQ(engine->findObjectsOfType<Holder>(), walked(false));
    EXPECT_EQ(engine->findObjectsOfType<Holder>(true), walked(true));
    const std::vector<Holder*> shown = walked(false);
    // The single lookup has to agree with the first element of the list, not just with some Holder
    // that is shown.
    EXPECT_EQ(engine->findObjectOfType<Holder>(), shown.empty() ? nullptr : shown.front());
  }
}

TEST(Scenes, ReparentingKeepsTheWorldPlaceAndUpdatesShownState) {
  auto engine = makeEngine();
  ASSERT_EQ(engine->loadSceneNow("TestYard"), "");
  SceneObject& body = objectAt(*engine, "Truck/Body");
  // A copy of the value, taken while Truck is still the parent, because the move may change what
  // the object stores.
  const Vec3 before = body.position();
  body.setParent(nullptr);
  EXPECT_EQ(body.parent(), nullptr);
  EXPECT_NEAR(glm::distance(body.position(), before), 0.0f, 1e-5f);
  EXPECT_NE(engine->find("Body/Arm"), nullptr);
  SceneObject& yard = objectAt(*engine, "Yard");
  yard.setShown(false);
  // Moving under a hidden parent must hide the object at once, without a call to setShown on it.
  body.setParent(&yard);
  EXPECT_FALSE(body.shown());
  // Body is a child of Yard by now, so the reverse move would close a loop in the tree. It has to
  // be refused with an exception.
  EXPECT_THROW(yard.setParent(&body), std::logic_error);
}

}  // namespace
}  // namespace qm::test
