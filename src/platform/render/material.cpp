#include "platform/render/material.h"

#include "platform/core/registry.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace qm {

namespace {

// Overwrites just the fields whose keys are present, so `m` must arrive holding the defaults.
void readMaterial(Material& m, const Value& v) {
  if (!v.isObject()) throw DataError("expected an object, found " + std::string(v.kindName()));
  NoReferenceContext ctx;
  for (const auto& [key, value] : v.asObject()) {
    try {
      if (key == "color") {
        FieldTraits<Vec4>::load(m.color, value, ctx);
      } else if (key == "texture") {
        m.texture = value.asString();
      } else if (key == "tiling") {
        FieldTraits<Vec2>::load(m.tiling, value, ctx);
      } else if (key == "emissive") {
        FieldTraits<Vec3>::load(m.emissive, value, ctx);
      } else if (key == "transparent") {
        m.transparent = value.asBool();
      } else if (key == "unlit") {
        m.unlit = value.asBool();
      } else if (key == "boxMapped") {
        m.boxMapped = value.asBool();
      } else if (key == "note") {
        // free text for the designer
      } else {
        throw DataError("unknown key (expected color, texture, tiling, emissive, transparent, unlit, boxMapped or note)");
      }
    } catch (const DataError& e) {
      throw DataError(key + ": " + e.what());
    }
  }
  // Checked after the loop, so this message brings its own "texture: " prefix. The path is
  // compared part by part: "textures/../x.png" is refused, while "a..b.png" is one ordinary part
  // and passes.
  if (!m.texture.empty()) {
    const std::filesystem::path p(m.texture);
    if (p.is_absolute() || std::any_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; }))
      throw DataError("texture: '" + m.texture + "' must be a path inside the content directory");
  }
}

}  // namespace

void MaterialLibrary::addDocument(const Value& document, const std::string& file, std::vector<std::string>* errors) {
  auto fail = [&](const std::string& where, const std::string& what) {
    throw PlacedDataError(file + ": " + where + what);
  };
  // Errors about the document as a whole are thrown even when `errors` is given; loadDirectory
  // catches them and records them for the file.
  if (!document.isObject()) fail("", "expected an object with \"materials\"");
  const Value* list = document.find("materials");
  if (!list || !list->isObject()) fail("", "expected \"materials\": an object of named materials");
  for (const auto& [key, unused] : document.asObject()) {
    if (key != "materials" && key != "note") fail(key + ": ", "unknown key (expected note or materials)");
  }
  // Materials gather here first and enter the map at the end, so a throw part way leaves the
  // library as it was.
  std::vector<std::pair<std::string, Material>> read;
  for (const auto& [name, value] : list->asObject()) {
    try {
      if (name.empty()) fail("materials: ", "a material needs a name");
      if (const Material* before = find(name))
        fail("materials." + name + ": ", "already defined in " + before->file);
      // find() sees what earlier documents added, so repeats within this one are sought among
      // those just read. The first good one is kept.
      for (const auto& [other, m] : read) {
        if (other == name) fail("materials." + name + ": ", "defined twice in this file");
      }
      Material m;
      m.file = file;
      try {
        readMaterial(m, value);
      } catch (const DataError& e) {
        fail("materials." + name + ".", e.what());
      }
      read.emplace_back(name, std::move(m));
    } catch (const DataError& e) {
      if (!errors) throw;
      errors->push_back(e.what());
    }
  }
  for (auto& [name, m] : read) materials_.emplace(name, std::move(m));
}

MaterialLibrary MaterialLibrary::loadDirectory(const std::filesystem::path& dir, const std::string& label,
                                               std::vector<std::string>* errors) {
  MaterialLibrary lib;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return lib;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting fixes which of two files defining the same name counts
  // as the first.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::string file = label + "/" + path.filename().string();
    try {
      std::ifstream in(path, std::ios::binary);
      if (!in) throw PlacedDataError(file + ": cannot be read");
      std::stringstream text;
      text << in.rdbuf();
      Value doc;
      try {
        doc = Value::parseJson(text.str());
      } catch (const PlacedDataError&) {
        throw;
      } catch (const DataError& e) {
        throw PlacedDataError(file + ": " + e.what());
      }
      lib.addDocument(doc, file, errors);
    } catch (const DataError& e) {
      if (!errors) throw;
      errors->push_back(e.what());
    }
  }
  return lib;
}

const Material* MaterialLibrary::find(std::string_view name) const {
  // The map's std::less<> compares a string_view directly, without building a string. The pointer
  // stays good when more materials are added, since map nodes do not move.
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : &it->second;
}

const Material& MaterialLibrary::missing() {
  static const Material m = [] {
    Material x;
    x.color = {1, 0, 1, 1};
    x.unlit = true;
    x.file = "(missing)";
    return x;
  }();
  return m;
}

MaterialSystem::MaterialSystem(Engine& engine) : engine_(engine) {}

const MaterialLibrary& MaterialSystem::library() {
  if (!loaded_) {
    // Set before loading, so a load that throws is not tried again: later calls get the empty
    // library.
    loaded_ = true;
    std::vector<std::string> errors;
    library_ = MaterialLibrary::loadDirectory(engine_.config().contentDir / "materials", "materials", &errors);
    for (const std::string& e : errors) engine_.log().error("materials left out: " + e);
  }
  return library_;
}

const Material& MaterialSystem::resolve(std::string_view name) {
  static const Material plain;
  // Answered before library() is called, so an empty name does not trigger the load.
  if (name.empty()) return plain;
  if (const Material* m = library().find(name)) return *m;
  if (warned_.emplace(name).second) engine_.log().warning("unknown material '" + std::string(name) + "', drawn magenta");
  return MaterialLibrary::missing();
}

}  // namespace qm
