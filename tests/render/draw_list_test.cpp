// The frame's draw list, built headless from small scenes: what would be drawn
// (runs and their instances), what is culled, the drawing order, the shadow
// casters and which of them are still, and the particles that the systems step
// in the frame's late update.

#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/quality.h"
#include "platform/vehicle/skid_marks.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// A camera at the origin, 2 m up, looking along +Z, under a shadow-casting sun.
std::string sceneWith(const std::string& objects) {
  // The objects are a comma-separated list without a leading or trailing comma. The joining comma
  // is added only when there are some, which keeps the array valid JSON for an empty string.
  return R"({"objects": [
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    {"name": "Camera", "tag": "MainCamera", "position": [0, 2, 0], "components": [{"type": "Camera"}]})" +
         (objects.empty() ? "" : ",\n" + objects) + "]}";
}

// The extra text lands inside the component, right after the material, so it must begin with its
// own comma, as in `, "castShadows": false`.
std::string meshAt(const std::string& name, const std::string& mesh, const std::string& material, Vec3 p,
                   const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
         std::to_string(p.z) + R"(], "components": [{"type": "MeshRenderer", "mesh": ")" + mesh +
         R"(", "material": ")" + material + "\"" + extra + "}]}";
}

// Each test loads a small scene, calls build() and inspects the list. Engine and list are members,
// so a test that goes through cases replaces the engine and builds into the same list again.
// Meshes are recognised by id and materials by address, which the two name helpers turn back into
// words for readable comparisons.
class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = makeEngine();
    setQualityLevel(*engine, 3);  // High: shadows, the whole draw distance, particles
  }
  // Returns a reference to the one list of the fixture, so the next build changes what an earlier
  // result shows. A test that compares frames has to copy what it wants to keep.
  const DrawList& build() {
    buildDrawList(*engine, 320, 180, list);
    return list;
  }
  const Material& material(const std::string& name) { return engine->system<MaterialSystem>().resolve(name); }
  MeshId mesh(const std::string& name) { return engine->system<MeshLibrary>().named(name); }
  // The main view's runs as "mesh/material" in drawing order.
  std::vector<std::string> order() {
    // Reads the list as it stands, so build() must have run and must have produced a main view.
    std::vector<std::string> out;
    for (const DrawRun& r : list.main->runs) out.push_back(meshName(r.mesh) + "/" + materialName(r.material));
    return out;
  }
  std::string meshName(MeshId id) {
    for (const char* n : {"box", "sphere", "cylinder", "plane", "cone"}) {
      if (mesh(n) == id) return n;
    }
    return "?";
  }
  std::string materialName(const Material* m) {
    // Tries the names these tests use and compares addresses. A renderer whose scene text names no
    // material comes out as "?".
    for (const char* n : {"ground", "asphalt", "paint", "cab", "glass", "lamp", "bin"}) {
      if (&material(n) == m) return n;
    }
    return "?";
  }

  std::unique_ptr<Engine> engine;
  DrawList list;
};

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Five objects make four runs: A and B share mesh, material and flag, C differs only in casting no
// shadow, D in its mesh and E in its material.
TEST_F(DrawListTest, OneRunPerMeshMaterialAndShadowFlagWithEachObjectAsAnInstance) {
  loadScene(*engine, sceneWith(meshAt("A", "box", "paint", {-2, 0, 10}) + "," + meshAt("B", "box", "paint", {2, 0, 10}) +
                               "," + meshAt("C", "box", "paint", {0, 0, 12}, R"(, "castShadows": false)") + "," +
                               meshAt("D", "sphere", "paint", {0, 0, 14}) + "," + meshAt("E", "box", "cab", {0, 3, 16})));
  const DrawList& f = build();
  ASSERT_TRUE(f.main);
  ASSERT_EQ(f.main->runs.size(), 4u);
  EXPECT_EQ(f.instances.front(), glm::mat4(1)) << "the identity first, for one-off geometry";
  std::size_t total = 0;
  for (const DrawRun& r : f.main->runs) {
    total += r.instanceCount;
    // The run's instances are its objects' transforms, where it says they are.
    std::vector<Vec3> at;
    // Column 3 of a transform is its translation, so this collects where the instances stand.
    for (std::uint32_t i = 0; i < r.instanceCount; ++i) at.push_back(Vec3(f.instances[r.firstInstance + i][3]));
    if (r.mesh == mesh("box") && r.material == &material("paint") && r.castsShadows) {
      EXPECT_THAT(at, UnorderedElementsAre(Vec3(-2, 0, 10), Vec3(2, 0, 10)));
    } else if (r.mesh == mesh("box") && r.material == &material("paint")) {
      EXPECT_THAT(at, ElementsAre(Vec3(0, 0, 12)));
    } else if (r.mesh == mesh("sphere")) {
      EXPECT_THAT(at, ElementsAre(Vec3(0, 0, 14)));
    } else {
      EXPECT_EQ(r.material, &material("cab"));
      EXPECT_THAT(at, ElementsAre(Vec3(0, 3, 16)));
    }
  }
  EXPECT_EQ(total, 5u);
  // The shadow pass has instance entries of its own: A, B, D and E cast, C does not. With the
  // identity in front that makes 1 + 5 + 4 = 10 matrices.
  std::size_t casters = 0;
  for (const DrawRun& r : f.shadow.runs) casters += r.instanceCount;
  EXPECT_EQ(casters, 4u);
  EXPECT_EQ(f.instances.size(), 1 + total + casters) << "no instance twice";
}

TEST_F(DrawListTest, CullsWhatTheCameraCannotSeeOrIsBeyondItsLayersDistance) {
  struct Case {
    const char* what;
    Vec3 position;
    float size;
    int layer;
    int quality;
    bool drawn;
  };
  // Size counts as well as position. A 120 m box centred 60 m to the side reaches back to the
  // view's axis, and a 40 m box at 45 m begins at 25 m, inside the 30 m limit. Quality shortens
  // the layer distances too: 40 % of 30 m is 12 m, so a box at 25 m is dropped.
  const Case cases[] = {
      {"ahead", {0, 0, 10}, 1, 0, 3, true},
      {"behind the camera", {0, 0, -10}, 1, 0, 3, false},
      {"far to the side", {60, 0, 10}, 1, 0, 3, false},
      {"big enough to reach into the view from the side", {60, 0, 10}, 120, 0, 3, true},
      {"layer 5 within its 30 m", {0, 0, 25}, 1, 5, 3, true},
      {"layer 5 beyond its 30 m", {0, 0, 45}, 1, 5, 3, false},
      {"layer 5 beyond 30 m, reaching back into it", {0, 0, 45}, 40, 5, 3, true},
      {"beyond the far plane", {0, 0, 1100}, 1, 0, 3, false},
      {"at 700 m on High", {0, 0, 700}, 1, 0, 3, true},
      {"at 700 m on Low (60 % of the distance)", {0, 0, 700}, 1, 0, 1, false},
      {"layer 5 at 25 m on Very Low (40 % of 30 m)", {0, 0, 25}, 1, 5, 0, false},
  };
  for (const Case& c : cases) {
    // A new engine for each case keeps quality, scene and camera distances from leaking into the
    // next one.
    engine = makeEngine();
    setQualityLevel(*engine, c.quality);
    const float s = c.size;
    loadScene(*engine, sceneWith(R"({"name": "Thing", "layer": )" + std::to_string(c.layer) + R"(, "position": [)" +
                                 std::to_string(c.position.x) + ", " + std::to_string(c.position.y) + ", " +
                                 std::to_string(c.position.z) +
                                 R"(], "components": [{"type": "MeshRenderer", "mesh": "box", "size": [)" +
                                 std::to_string(s) + ", " + std::to_string(s) + ", " + std::to_string(s) + "]}]}"));
    Camera& cam = *objectAt(*engine, "Camera").getComponent<Camera>();
    // The zeros left for the other layers set no limit, as layer 0 is still drawn at 700 m.
    std::array<float, Camera::kLayers> distances{};
    distances[5] = 30;
    cam.setLayerCullDistances(distances);
    const DrawList& f = build();
    ASSERT_TRUE(f.main) << c.what;
    // The thing is the only mesh in the scene, so the number of runs says whether it was drawn.
    EXPECT_EQ(f.main->runs.size(), c.drawn ? 1u : 0u) << c.what;
  }
}

TEST_F(DrawListTest, HiddenObjectsAndDisabledRenderersAreNotDrawnAndTheMinimapSeesEveryLayer) {
  loadScene(*engine, sceneWith(meshAt("Shown", "box", "paint", {0, 0, 10}) + "," +
                               R"({"name": "Hidden", "shown": false, "position": [0, 0, 12], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]},
    {"name": "Off", "position": [0, 0, 14], "components": [{"type": "MeshRenderer", "mesh": "cone", "enabled": false}]},
    {"name": "Far", "layer": 5, "position": [0, 0, 60], "components": [{"type": "MeshRenderer", "mesh": "cylinder", "size": [3, 3, 3]}]},
    {"name": "Canvas", "components": [{"type": "UICanvas"}], "children": [
      {"name": "Map", "components": [{"type": "Image"}, {"type": "Minimap", "target": "Shown", "range": 100}]}]})"));
  std::array<float, Camera::kLayers> distances{};
  distances[5] = 30;
  objectAt(*engine, "Camera").getComponent<Camera>()->setLayerCullDistances(distances);
  const DrawList& f = build();
  // The cylinder on layer 5 stands 60 m away, past the 30 m given to that layer, so the main view
  // drops it. The minimap below has it all the same, but not the hidden sphere or the disabled
  // cone.
  EXPECT_THAT(order(), ElementsAre("box/paint"));
  ASSERT_NE(f.minimap, nullptr);
  ASSERT_TRUE(f.minimapView);
  std::vector<MeshId> seen;
  for (const DrawRun& r : f.minimapView->runs) seen.push_back(r.mesh);
  EXPECT_THAT(seen, UnorderedElementsAre(mesh("box"), mesh("cylinder")));
}

TEST_F(DrawListTest, TheMinimapLeavesOutWhatWouldBeUnderTwoOfItsPixelsAcross) {
  // 100 m from the centre to the edge: a pixel is 200 / kMinimapPixels m wide.
  const float pixel = 200.0f / static_cast<float>(kMinimapPixels);
  // The two sized objects get no material in their scene text, so order() shows theirs as "?".
  auto sized = [](const std::string& name, const std::string& mesh, float size, float z) {
    const std::string s = std::to_string(size);
    return R"({"name": ")" + name + R"(", "position": [0, 0, )" + std::to_string(z) +
           R"(], "components": [{"type": "MeshRenderer", "mesh": ")" + mesh + R"(", "size": [)" + s + ", " + s +
           ", " + s + "]}]}";
  };
  // A sphere's bounding radius is half its size; a box's is a little more.
  loadScene(*engine, sceneWith(meshAt("Truck", "box", "paint", {0, 0, 10}) + "," +
                               sized("Speck", "sphere", 1.9f * pixel, 14) + "," + sized("Bin", "cone", 2.2f * pixel, 16) +
                               R"(, {"name": "Canvas", "components": [{"type": "UICanvas"}], "children": [
      {"name": "Map", "components": [{"type": "Image"}, {"type": "Minimap", "target": "Truck", "range": 100}]}]})"));
  const DrawList& f = build();
  ASSERT_TRUE(f.minimapView);
  std::vector<MeshId> seen;
  for (const DrawRun& r : f.minimapView->runs) seen.push_back(r.mesh);
  // The sphere is 1.9 pixels across and falls below the limit of two. The cone at 2.2 pixels
  // stays.
  EXPECT_THAT(seen, UnorderedElementsAre(mesh("box"), mesh("cone")));
  EXPECT_THAT(order(), UnorderedElementsAre("box/paint", "sphere/?", "cone/?")) << "the main view draws them all";
}

TEST_F(DrawListTest, OpaqueFrontToBackGroundLastSmallestFirstThenTransparentBackToFront) {
  // The opaque objects stand at 8, 15 and 30 m and come in that order. The ground planes follow by
  // size, 100 m before 400 m, whatever their distance. Of the two glass objects the one at 20 m
  // comes before the one at 6 m, since blending needs what lies behind to be drawn already.
  loadScene(*engine, sceneWith(
      meshAt("FarBox", "box", "paint", {0, 0, 30}) + "," + meshAt("NearSphere", "sphere", "cab", {0, 0, 8}) + "," +
      meshAt("Field", "plane", "ground", {0, -0.5f, 0}, R"(, "size": [400, 1, 400])") + "," +
      meshAt("Yard", "plane", "asphalt", {0, -0.49f, 20}, R"(, "size": [100, 1, 100])") + "," +
      meshAt("NearGlass", "box", "glass", {1, 0, 6}) + "," + meshAt("FarGlass", "sphere", "glass", {1, 0, 20}) + "," +
      meshAt("MidCone", "cone", "bin", {0, 0, 15})));
  build();
  EXPECT_THAT(order(), ElementsAre("sphere/cab", "cone/bin", "box/paint", "plane/asphalt", "plane/ground",
                                   "sphere/glass", "box/glass"));
  // Runs 0 to 4 are the three objects and the two ground planes, so the glass begins at index 5.
  EXPECT_EQ(list.main->firstTransparent, 5u);
  EXPECT_EQ(list.main->transparent().size(), 2u);
}

TEST_F(DrawListTest, RunsAtTheSameDistanceKeepTogetherByShaderMaterialAndMesh) {
  // Five objects on one spot, listed so that the order met is none of the others.
  loadScene(*engine, sceneWith(meshAt("Lamp", "box", "lamp", {0, 0, 10}) + "," + meshAt("Cab", "sphere", "cab", {0, 0, 10}) +
                               "," + meshAt("Paint2", "sphere", "paint", {0, 0, 10}) + "," +
                               meshAt("Paint1", "box", "paint", {0, 0, 10}) + "," +
                               meshAt("Cab2", "box", "cab", {0, 0, 10})));
  build();
  // Lit before unlit; then materials in the order met (cab, then paint); then meshes.
  const std::string boxFirst = mesh("box") < mesh("sphere") ? "box" : "sphere";
  // The numbering of the meshes is not fixed by this test, so the expected order is worked out
  // from the ids themselves.
  const std::string boxSecond = boxFirst == "box" ? "sphere" : "box";
  EXPECT_THAT(order(), ElementsAre(boxFirst + "/cab", boxSecond + "/cab", boxFirst + "/paint", boxSecond + "/paint",
                                   "box/lamp"));
  EXPECT_EQ(list.main->runs.back().shader, kShaderUnlit);
}

// The shadow pass's casters as "mesh@z" (each instance's z), still ones first.
std::vector<std::string> casterNames(const ShadowPass& s, const std::vector<glm::mat4>& instances,
                                     const std::function<std::string(MeshId)>& meshName) {
  // A run holds only an offset and a count, so the matrices passed in must come from the same
  // build as the pass. The z is cut to a whole number: 13.5 would read as 13.
  std::vector<std::string> out;
  for (const DrawRun& r : s.runs) {
    for (std::uint32_t i = 0; i < r.instanceCount; ++i)
      out.push_back(meshName(r.mesh) + "@" + std::to_string(static_cast<int>(instances[r.firstInstance + i][3].z)));
  }
  return out;
}

TEST_F(DrawListTest, ShadowCastersAreTheOpaqueCastersInTheShadowBoxWithinTheirLayersDistance) {
  // The camera at the origin looks along +Z; the box reaches about 45 m round a
  // point 27 m ahead, and the sun shines from behind the camera.
  const std::string objects =
      meshAt("Truck", "box", "paint", {0, 0, 10}) + "," + meshAt("Decal", "box", "cab", {0, 0, 11}, R"(, "castShadows": false)") +
      "," + meshAt("Window", "box", "glass", {0, 0, 9}) + "," + meshAt("Behind", "sphere", "paint", {0, 0, -10}) + "," +
      meshAt("Far", "sphere", "paint", {0, 0, 150}) + "," +
      R"({"name": "Small", "layer": 5, "position": [3, 0, 40], "components": [{"type": "MeshRenderer", "mesh": "cone"}]},)" +
      R"({"name": "Road", "components": [{"type": "RoadRenderer", "points": [[0, 0, 0], [0, 0, 40]], "width": 6, "material": "asphalt"}]})";
  struct Case {
    const char* what;
    int quality;
    bool sunCasts;
    std::vector<std::string> casters;
  };
  // Only two of the seven objects cast on High. The decal has its flag off, the window is
  // transparent, the far sphere at 150 m is outside the box, the cone is culled by its layer and
  // the road is no caster. The sphere at -10 still counts because a box of 45 m round a point at
  // 27 m reaches back to about -18.
  const Case cases[] = {
      {"High: the truck, and the sphere behind the camera that the view leaves out", 3, true, {"box@10", "sphere@-10"}},
      {"Very Low has no shadow map", 0, true, {}},
      {"a sun without shadows", 3, false, {}},
  };
  for (const Case& c : cases) {
    engine = makeEngine();
    setQualityLevel(*engine, c.quality);
    loadScene(*engine, sceneWith(objects));
    // Set on the loaded light before the build, so the same scene text serves for both kinds of
    // sun.
    objectAt(*engine, "Sun").getComponent<Light>()->castShadows = c.sunCasts;
    std::array<float, Camera::kLayers> distances{};
    distances[5] = 30;  // the cone at 40 m is not drawn, so it casts nothing
    objectAt(*engine, "Camera").getComponent<Camera>()->setLayerCullDistances(distances);
    const DrawList& f = build();
    EXPECT_EQ(f.shadow.on, !c.casters.empty()) << c.what;
    std::vector<std::string> casters = casterNames(f.shadow, f.instances, [&](MeshId m) { return meshName(m); });
    // Sorting takes the drawing order out of the comparison, since this test asks only which
    // objects cast.
    std::sort(casters.begin(), casters.end());
    EXPECT_EQ(casters, c.casters) << c.what;
    // The four are truck, decal, far sphere and road. The count is the same in the cases without
    // shadows, so switching them off leaves the main view alone.
    EXPECT_EQ(f.main->opaque().size(), 4u) << c.what << ": the road and the far sphere are drawn, casting nothing";
  }
}

std::string pointLight(const std::string& name, Vec3 p, float range) {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
         std::to_string(p.z) + R"(], "components": [{"type": "Light", "lightType": "point", "range": )" +
         std::to_string(range) + "}]}";
}

// Each object takes the view's lights that reach its bounding sphere, nearest
// first, up to the quality's budget; slots name 1 + the light's place in the
// view's list (nearest the camera first), 0 for none.
TEST_F(DrawListTest, EachInstanceTakesTheNearestLightsThatReachItUpToTheQualitysBudget) {
  // From the camera: L1 10.0 m, L2 10.1 m, L4 10.2 m, L3 30 m away.
  const std::string objects = pointLight("L1", {0, 1, 10}, 5) + "," + pointLight("L2", {1, 1, 10}, 5) + "," +
                              pointLight("L3", {0, 1, 30}, 3) + "," + pointLight("L4", {-2, 1, 10}, 5) + "," +
                              meshAt("A", "box", "paint", {0, 0, 10}) + "," + meshAt("B", "box", "paint", {0, 0, 30}) +
                              "," + meshAt("C", "box", "paint", {0, 0, 50}) + "," +
                              meshAt("Lamp", "box", "lamp", {0, 0, 11});
  struct Case {
    int quality;
    glm::vec4 a, b, c;  // the slots of A, B and C
  };
  // The lights rank L1, L2, L4, L3 by distance from the camera, so L4 has number 3 and L3 number
  // 4. A is 1.0 m from L1, 1.4 m from L2 and 2.2 m from L4, all within 5 m. It takes 1, 2, 3, and
  // a budget of two cuts off the 3. B has only L3 close enough, and C has none.
  const Case cases[] = {
      {0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},  // Very Low: none
      {1, {1, 2, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}},  // two each
      {5, {1, 2, 3, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}},  // four each; L3 is out of A's reach
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    engine = makeEngine();
    setQualityLevel(*engine, c.quality);
    loadScene(*engine, sceneWith(objects));
    const DrawList& f = build();
    // The two arrays run in parallel: the same index gives an instance's transform and its light
    // slots.
    ASSERT_EQ(f.instanceLights.size(), f.instances.size());
    // The view lists its four lights even at quality 0. The budget limits what an instance takes,
    // not this list.
    ASSERT_EQ(f.main->lights.size(), 4u);
    const DrawRun* paint = nullptr;
    const DrawRun* lamp = nullptr;
    // With two materials in the scene, whatever is not paint is the lamp. The assertions that
    // follow make sure both were found before they are used.
    for (const DrawRun& r : f.main->runs) (r.material == &material("paint") ? paint : lamp) = &r;
    ASSERT_TRUE(paint && lamp);
    ASSERT_EQ(paint->instanceCount, 3u);
    // The instances of a run are in the scene's order: A, B, C.
    EXPECT_EQ(f.instanceLights[paint->firstInstance], c.a);
    EXPECT_EQ(f.instanceLights[paint->firstInstance + 1], c.b);
    EXPECT_EQ(f.instanceLights[paint->firstInstance + 2], c.c);
    EXPECT_EQ(paint->lit, c.quality > 0);
    EXPECT_FALSE(lamp->lit) << "an unlit material takes no lights";
    EXPECT_EQ(f.instanceLights[lamp->firstInstance], glm::vec4(0));
  }
}

// A spot lights only what meets its cone, so only that takes it.
TEST_F(DrawListTest, ASpotLightIsTakenOnlyByWhatMeetsItsCone) {
  // Without a rotation the light at z = 10 shines along +Z. Its 40 degrees are the full angle, so
  // 10 m ahead the cone is 10 * tan(20°), about 3.6 m, in radius.
  const std::string spot =
      R"({"name": "Head", "position": [0, 1, 10], "components": [{"type": "Light", "lightType": "spot", )"
      R"("range": 20, "spotAngle": 40}]})";
  struct Case {
    const char* what;
    Vec3 at;
    bool lit;
  };
  // At the edge the box's centre is 4.5 m off the axis, outside the cone, but its bounding sphere
  // of about 0.87 m still touches it. The box at z = 31 is 21 m ahead of the light, and even its
  // near face at 20.5 m is past the range of 20.
  const Case cases[] = {
      {"ahead, on the axis", {0, 0, 20}, true},
      {"ahead, at the cone's edge", {4.5f, 1, 20}, true},
      {"behind the light", {0, 1, 5}, false},
      {"beside it, outside the cone", {8, 1, 12}, false},
      {"round the apex", {0, 1, 10.4f}, true},
      {"ahead beyond its range", {0, 1, 31}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine = makeEngine();
    setQualityLevel(*engine, 1);
    loadScene(*engine, sceneWith(spot + "," + meshAt("A", "box", "paint", c.at)));
    const DrawList& f = build();
    ASSERT_EQ(f.main->runs.size(), 1u);
    const DrawRun& r = f.main->runs[0];
    EXPECT_EQ(r.lit, c.lit);
    // The spot is the only light in range of the view's list, so a lit box has number 1 in its
    // first slot and zeros after it.
    EXPECT_EQ(f.instanceLights[r.firstInstance], c.lit ? glm::vec4(1, 0, 0, 0) : glm::vec4(0));
  }
}

TEST_F(DrawListTest, CastersThatStayPutKeepTheStillMapAndMovingOnesAreDrawnOverIt) {
  loadScene(*engine, sceneWith(meshAt("House", "box", "paint", {-4, 0, 20}) + "," + meshAt("Truck", "sphere", "paint", {2, 0, 12})));
  SceneObject& truck = objectAt(*engine, "Truck");
  // The lambda's return type drops the reference, so each call gives a copy of the shadow pass
  // that later builds leave unchanged.
  auto frame = [&] { return build().shadow; };
  // Everything is new, so nothing is still yet; after kStillFrames frames both are.
  ShadowPass s = frame();
  EXPECT_EQ(s.firstMoving, 0u);
  EXPECT_EQ(s.moving().size(), 2u);
  // Starts at 1 because one frame has been built already. After the loop kStillFrames frames have
  // seen both casters in place, and the next one reports them as still.
  for (std::uint32_t i = 1; i < kStillFrames; ++i) frame();
  s = frame();
  ASSERT_EQ(s.still().size(), 2u);
  EXPECT_TRUE(s.moving().empty());
  EXPECT_EQ(s.movingX1 - s.movingX0, 0) << "no texels for moving casters";
  const std::uint64_t stillKey = s.stillKey;
  EXPECT_EQ(frame().stillKey, stillKey) << "nothing moved: the still map stays";

  // The truck drives: it is drawn over the still map, which changes once (the
  // truck has left it) and then stays while the truck keeps moving.
  truck.setPosition({2, 0, 13});
  s = frame();
  EXPECT_EQ(casterNames(s, list.instances, [&](MeshId m) { return meshName(m); }),
            (std::vector<std::string>{"box@20", "sphere@13"}));
  // Run 0 is the house, which stays in the still part, and the moving part begins with the truck
  // at run 1.
  EXPECT_EQ(s.firstMoving, 1u);
  {
    // The texels the truck can cover hold its place in the map and no more than
    // its size: a sphere of 0.5 m on a 90 m map of mapSize texels, and the margin.
    const glm::vec4 p = s.lightViewProj * glm::vec4(2, 0, 13, 1);
    // Maps -1..1 to 0..mapSize, so a p.x of 0 is the middle of the map. There is no division by w,
    // as the sun's projection is parallel.
    const float x = (p.x + 1) / 2 * static_cast<float>(s.mapSize), y = (p.y + 1) / 2 * static_cast<float>(s.mapSize);
    EXPECT_LT(static_cast<float>(s.movingX0), x);
    EXPECT_GT(static_cast<float>(s.movingX1), x);
    EXPECT_LT(static_cast<float>(s.movingY0), y);
    EXPECT_GT(static_cast<float>(s.movingY1), y);
    // The sphere is 1 m across on a map 90 m wide, with 6 texels added for the margin: a map of
    // 900 texels would allow 10 + 6 = 16.
    const float across = 1.0f / 90 * static_cast<float>(s.mapSize) + 6;
    EXPECT_LE(static_cast<float>(s.movingX1 - s.movingX0), across);
    EXPECT_LE(static_cast<float>(s.movingY1 - s.movingY0), across);
  }
  const std::uint64_t withoutTruck = s.stillKey;
  EXPECT_NE(withoutTruck, stillKey);
  // The truck goes on from 13.5 to 15.5 in steps of half a metre. As it is not part of the still
  // map, none of these steps may change the key, or the map would be redrawn in each frame.
  for (int i = 0; i < 5; ++i) {
    truck.setPosition({2, 0, 13.5f + static_cast<float>(i) * 0.5f});
    EXPECT_EQ(frame().stillKey, withoutTruck);
  }
  // Parked again, it joins the still map after kStillFrames frames.
  for (std::uint32_t i = 0; i < kStillFrames; ++i) frame();
  s = frame();
  EXPECT_EQ(s.still().size(), 2u);
  EXPECT_NE(s.stillKey, withoutTruck);

  // The box follows the camera in steps: a few centimetres keep it (and the still
  // map), a few metres move it.
  const std::uint64_t parked = s.stillKey;
  const glm::mat4 box = s.lightViewProj;
  SceneObject& camera = objectAt(*engine, "Camera");
  camera.setPosition({0, 2, 0.01f});
  s = frame();
  EXPECT_EQ(s.lightViewProj, box);
  EXPECT_EQ(s.stillKey, parked);
  camera.setPosition({0, 2, 5});
  s = frame();
  EXPECT_NE(s.lightViewProj, box);
  EXPECT_NE(s.stillKey, parked);
  // A caster's stillness depends on its own transform. The moved box calls for a new still map,
  // but the casters need not wait kStillFrames frames again.
  EXPECT_EQ(s.still().size(), 2u) << "the casters stayed put";
}

TEST_F(DrawListTest, ParticlesStepInTheFrameWithoutAWindowAndAreDrawnBackToFront) {
  // Start and end colours are equal, so a particle's colour tells its system at any age. The
  // lifetime of 10 s outlasts the half second run, so no particle has died and the counts are
  // simply rate times time.
  loadScene(*engine, sceneWith(R"(
    {"name": "Near", "position": [0, 0, 5], "components": [{"type": "ParticleSystem", "rate": 40, "lifetime": 10, "startColor": [1, 0, 0, 1], "endColor": [1, 0, 0, 1]}]},
    {"name": "Far", "position": [0, 0, 20], "components": [{"type": "ParticleSystem", "rate": 20, "lifetime": 10, "startColor": [0, 0, 1, 1], "endColor": [0, 0, 1, 1]}]},
    {"name": "Idle", "position": [0, 0, 10], "components": [{"type": "ParticleSystem", "playOnAwake": false}]})"));
  runSeconds(*engine, 0.5);
  ParticleSystem& near = *objectAt(*engine, "Near").getComponent<ParticleSystem>();
  ParticleSystem& far = *objectAt(*engine, "Far").getComponent<ParticleSystem>();
  EXPECT_NEAR(static_cast<double>(near.particles().size()), 20, 1) << "40 a second for half a second";
  EXPECT_NEAR(static_cast<double>(far.particles().size()), 10, 1);
  EXPECT_TRUE(objectAt(*engine, "Idle").getComponent<ParticleSystem>()->particles().empty());

  const DrawList& f = build();
  ASSERT_EQ(f.particles.size(), near.particles().size() + far.particles().size());
  // The systems stand at 20 m and 5 m, so back to front puts the blue particles before the red
  // ones.
  EXPECT_EQ(f.particles.front().color, Vec4(0, 0, 1, 1)) << "the far system's first";
  EXPECT_EQ(f.particles.back().color, Vec4(1, 0, 0, 1));

  setQualityLevel(*engine, 0);
  EXPECT_TRUE(build().particles.empty()) << "Very Low draws no particles";
  // No frame is run between hiding the object and looking, so the particles have to be dropped by
  // the hiding itself.
  objectAt(*engine, "Near").setShown(false);
  EXPECT_TRUE(near.particles().empty()) << "gone with the system";
}

TEST_F(DrawListTest, ParticlesRepeatForTheSameScene) {
  const std::string scene = sceneWith(R"(
    {"name": "Dust", "rotation": [0, 0, 30], "components": [{"type": "ParticleSystem", "rate": 30, "spread": 40, "gravity": 2}]},
    {"name": "Smoke", "position": [3, 0, 0], "components": [{"type": "ParticleSystem", "rate": 25}]})");
  auto run = [&] {
    auto e = makeEngine();
    loadScene(*e, scene);
    runSeconds(*e, 1);
    std::vector<Vec3> at;
    for (const char* name : {"Dust", "Smoke"}) {
      for (const auto& p : objectAt(*e, name).getComponent<ParticleSystem>()->particles()) at.push_back(p.position);
    }
    // The next number of the engine's generator goes along with the positions. It shows whether
    // anything was drawn from that generator during the run.
    return std::make_pair(at, e->random().nextU32());
  };
  const auto first = run(), second = run();
  // Two empty lists would also be equal, so there must be particles before the comparison says
  // anything.
  ASSERT_FALSE(first.first.empty());
  EXPECT_EQ(first.first, second.first);
  // The first number of a fresh generator with seed 1 is still to come after a second of
  // particles, so the systems do not use the engine's own sequence.
  EXPECT_EQ(first.second, Random(1).nextU32()) << "the game's random numbers are untouched";
}

TEST_F(DrawListTest, SkidMarksAreTwoTrianglesPerContinuingSegment) {
  loadScene(*engine, sceneWith(R"({"name": "Marks", "components": [{"type": "SkidMarks"}]})"));
  SkidMarks& marks = *objectAt(*engine, "Marks").getComponent<SkidMarks>();
  std::int32_t last = -1;
  // Each call returns the mark that the next one continues from, and the -1 at the start begins a
  // strip. Four marks in a row make three segments.
  for (int i = 0; i < 4; ++i) last = marks.addSkidMark({0, 0, 5 + static_cast<float>(i)}, {0, 1, 0}, 0.5f, last);
  marks.addSkidMark({3, 0, 5}, {0, 1, 0}, 0.5f, -1);  // a new strip's first segment continues nothing
  // Two triangles are six vertices, so three segments give 18. The lone mark of the second strip
  // adds none.
  EXPECT_EQ(build().skidMarks.size(), 3u * 6);
}

}  // namespace
}  // namespace qm::test
