// Materials from data/materials/*.json: the fields, defaults, errors that name the
// file, and the magenta stand-in for unknown names.

#include "platform/render/gl/gl_renderer.h"
#include "platform/render/material.h"
#include "tests/support/fixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace qm::test {
namespace {

using ::testing::HasSubstr;

// Creates missing parent folders first, as ofstream does not. The temporary stream closes at the
// end of its statement, so the text is on disk before a loader reads it.
void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(Materials, ReadsEveryFieldWithDefaultsForTheRest) {
  const auto dir = freshDataDir();
  writeFile(dir / "base.json", R"({"note": "test", "materials": {
      "asphalt": {"color": [0.2, 0.2, 0.25, 1], "texture": "textures/asphalt.png", "tiling": [2, 8]},
      "brick": {"texture": "textures/brick.png", "tiling": [0.25, 0.3], "boxMapped": true},
      "lamp": {"emissive": [1, 0.9, 0.6], "unlit": true},
      "glass": {"color": [0.6, 0.8, 1, 0.4], "transparent": true, "note": "windows"},
      "plain": {}}})");
  writeFile(dir / "world.json", R"({"materials": {"grass": {"color": [0.3, 0.6, 0.2, 1]}}})");
  writeFile(dir / "readme.txt", "not a material file");
  const MaterialLibrary lib = MaterialLibrary::loadDirectory(dir);
  // Five materials from base.json and one from world.json make six. The .txt file is passed over
  // without an error, and the "note" keys are accepted.
  EXPECT_EQ(lib.size(), 6u);
  const Material* asphalt = lib.find("asphalt");
  ASSERT_NE(asphalt, nullptr);
  EXPECT_EQ(asphalt->texture, "textures/asphalt.png");
  EXPECT_EQ(asphalt->tiling, Vec2(2, 8));
  // The recorded file is a short label under materials/, not the full path on disk. Error messages
  // use the same form.
  EXPECT_EQ(asphalt->file, "materials/base.json");
  EXPECT_TRUE(lib.find("lamp")->unlit);
  EXPECT_EQ(lib.find("lamp")->emissive, Vec3(1, 0.9f, 0.6f));
  EXPECT_TRUE(lib.find("glass")->transparent);
  // An empty object is a valid material, so this one shows the default of each field: opaque
  // white, a tiling of 1 by 1, no glow and all flags off.
  const Material* plain = lib.find("plain");
  EXPECT_EQ(plain->color, Vec4(1, 1, 1, 1));
  EXPECT_EQ(plain->tiling, Vec2(1, 1));
  EXPECT_EQ(plain->emissive, Vec3(0, 0, 0));
  EXPECT_FALSE(plain->transparent || plain->unlit || plain->boxMapped || asphalt->boxMapped);
  EXPECT_TRUE(lib.find("brick")->boxMapped);
  EXPECT_EQ(lib.find("grass")->file, "materials/world.json");
  EXPECT_EQ(lib.find("nothing"), nullptr);
  // A directory that does not exist gives an empty library and no exception.
  EXPECT_EQ(MaterialLibrary::loadDirectory(dir / "absent").size(), 0u);
}

TEST(Materials, BadFilesAreErrorsNamingFileAndPlace) {
  // Pairs the content of one bad file with a part of the message it must cause. Where the text
  // after the place is left out, only the file and the key path are checked.
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"materials": {"a": {"color": [1, 0, 0]}}})", "materials/bad.json: materials.a.color: "},
      {R"({"materials": {"a": {"colour": [1, 0, 0, 1]}}})", "materials/bad.json: materials.a.colour: unknown key"},
      {R"({"materials": {"a": {"transparent": "yes"}}})", "materials/bad.json: materials.a.transparent: "},
      {R"({"materials": {"a": {"boxMapped": 1}}})", "materials/bad.json: materials.a.boxMapped: "},
      {R"({"materials": {"a": {"texture": "../../etc/passwd"}}})", "must be a path inside the content directory"},
      {R"({"materials": [1, 2]})", "materials/bad.json: expected \"materials\""},
      {R"({"mats": {}})", "materials/bad.json: "},
      {R"({"materials": {"a": {}})", "materials/bad.json: "},
      {R"({"materials": {"shared": {}}})", "materials/bad.json: materials.shared: already defined in materials/a.json"},
  };
  for (const Case& c : cases) {
    const auto dir = freshDataDir();
    // The good file sorts before bad.json. The last case relies on that order: "shared" is first
    // defined here, so the repeated name is reported against bad.json.
    writeFile(dir / "a.json", R"({"materials": {"shared": {}}})");
    writeFile(dir / "bad.json", c.text);
    try {
      MaterialLibrary::loadDirectory(dir);
      // Without this line a file that loads without an error would pass, because the catch block
      // would never run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const DataError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
    }
    std::vector<std::string> errors;
    // With an error list the loader collects messages instead of throwing, and carries on with the
    // other files. Each bad file here must add exactly one message.
    const MaterialLibrary kept = MaterialLibrary::loadDirectory(dir, "materials", &errors);
    EXPECT_EQ(errors.size(), 1u) << c.text;
    EXPECT_NE(kept.find("shared"), nullptr) << "the good file's materials stay: " << c.text;
  }
}

TEST(Materials, EngineResolvesNamesAndWarnsOncePerUnknownName) {
  const auto content = freshDataDir();
  writeFile(content / "materials" / "base.json", R"({"materials": {"paint": {"color": [1, 0, 0, 1]}}})");
  // One broken file must not stop the engine from starting: it becomes an error in the log while
  // the others still load.
  writeFile(content / "materials" / "broken.json", "{not json");
  writeFile(content / "materials" / "world.json",
            R"({"materials": {"paint": {"color": [0, 1, 0, 1]}, "grass": {"color": [0, 1, 0, 1]}}})");
  EngineConfig cfg;
  cfg.contentDir = content;
  cfg.dataDir = freshDataDir();
  Engine engine(cfg);
  MaterialSystem& mats = engine.system<MaterialSystem>();
  // Both files define paint and the first one read wins, so the colour is the red of base.json and
  // not the green of world.json.
  EXPECT_EQ(mats.resolve("paint").color, Vec4(1, 0, 0, 1));
  // An empty name means no material was chosen. It gives plain white and no warning, which the
  // count below confirms.
  EXPECT_EQ(mats.resolve("").color, Vec4(1, 1, 1, 1));
  EXPECT_TRUE(engine.log().contains(LogLevel::Error, "materials/broken.json"));
  EXPECT_TRUE(engine.log().contains(LogLevel::Error,
                                    "materials/world.json: materials.paint: already defined in materials/base.json"));
  EXPECT_EQ(mats.resolve("grass").color, Vec4(0, 1, 0, 1)) << "the rest of a file with a repeated name is kept";
  // Asking three times for the same unknown name warns once. Together with "gold" that makes the
  // two warnings expected below.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mats.resolve("chrome").color, Vec4(1, 0, 1, 1));
  mats.resolve("gold");
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 2u);
  EXPECT_TRUE(engine.log().contains(LogLevel::Warning, "unknown material 'chrome'"));
}

// A texture that cannot be read draws white with only a warning in the log: every
// texture the shipped materials name must be there, as a picture that repeats
// cleanly (mipmapped, so a side of a power of two).
TEST(Materials, ShippedTexturesAreReadablePictures) {
  const MaterialLibrary lib = MaterialLibrary::loadDirectory(contentDir() / "materials");
  int textured = 0;
  for (const auto& [name, m] : lib.all()) {
    if (m.texture.empty()) continue;
    ++textured;
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    // Stops the test when a picture cannot be read, since the size check below needs a real width
    // and height.
    ASSERT_TRUE(readPng(contentDir() / m.texture, px, w, h)) << name << ": " << m.texture;
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 256 & 255 is 0,
    // but 300 & 299 is 296. Zero would pass that test as well, hence the separate check for a
    // positive side.
    EXPECT_TRUE(w > 0 && (w & (w - 1)) == 0 && h > 0 && (h & (h - 1)) == 0)
        << name << ": " << m.texture << " is " << w << " x " << h;
  }
  // If no material named a texture, the loop would check nothing and the test would still pass.
  EXPECT_GT(textured, 0);
}

TEST(RenderData, NamedChoicesRejectUnknownNames) {
  auto engine = makeEngine();
  const char* bad[] = {
      R"({"type": "Light", "lightType": "area"})",
      R"({"type": "Text", "align": "middle"})",
      R"({"type": "Text", "verticalAlign": "center"})",
      R"({"type": "Image", "fillMethod": "circular"})",
  };
  for (const char* component : bad) {
    // The loader returns its error as text and does not throw. The first literal is wrapped in
    // std::string because two C strings cannot be joined with +.
    const std::string error = engine->loadSceneFromValue(
        "Bad", Value::parseJson(std::string(R"({"objects": [{"name": "X", "components": [)") + component + "]}]}"));
    EXPECT_THAT(error, HasSubstr("is not one of")) << component;
  }
}

}  // namespace
}  // namespace qm::test
