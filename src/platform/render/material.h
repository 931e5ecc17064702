#pragma once
// Materials: how a surface looks. Every file data/materials/*.json holds
//   {"note": "...", "materials": {"NAME": {"color": [r,g,b,a], "texture": "textures/x.png",
//     "tiling": [u,v], "emissive": [r,g,b], "transparent": false, "unlit": false,
//     "boxMapped": false}}}
// with every key of a material optional. A name defined in two files is an error
// naming both; a renderer naming an unknown material draws magenta, and the
// engine logs one warning per unknown name.

#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct Material {
  Vec4 color{1, 1, 1, 1};
  std::string texture;  // path under the content directory; empty for none
  Vec2 tiling{1, 1};
  Vec3 emissive{0, 0, 0};
  bool transparent = false;  // blends by alpha
  bool unlit = false;        // colour as is, without light, shadow or fog
  // The texture is laid on each face of the mesh as drawn (its size included) from
  // the mesh's lowest corner, by the face's main axis: `tiling` is repeats per metre,
  // and the picture's bottom edge lies at the bottom of the mesh. Without it, the
  // mesh's own texture coordinates times `tiling`.
  bool boxMapped = false;
  std::string file;          // the file that defined it ("materials/base.json")
};

class MaterialLibrary {
 public:
  // Reads every *.json of `dir` in name order; `label` prefixes file names in
  // messages ("materials"). A missing directory is an empty library. On bad data,
  // throws a DataError naming the file and the place; with `errors`, records the
  // message there instead and leaves out what was bad (a file that is not a
  // material file, or the one material).
  static MaterialLibrary loadDirectory(const std::filesystem::path& dir, const std::string& label = "materials",
                                       std::vector<std::string>* errors = nullptr);
  // Adds the materials of one document; throws on a bad one or a name defined
  // before. With `errors`, a bad or repeated material is recorded there and left
  // out, and the rest of the document is kept.
  void addDocument(const Value& document, const std::string& file, std::vector<std::string>* errors = nullptr);

  const Material* find(std::string_view name) const;
  std::size_t size() const { return materials_.size(); }
  const std::map<std::string, Material, std::less<>>& all() const { return materials_; }

  // The magenta stand-in for unknown names.
  static const Material& missing();

 private:
  std::map<std::string, Material, std::less<>> materials_;
};

// The engine's materials, read from the content directory on first use. A bad
// file is logged as an error once and its materials are left out.
class MaterialSystem : public EngineSystem {
 public:
  explicit MaterialSystem(Engine& engine);
  const MaterialLibrary& library();
  // The material of that name; an empty name is the default white material; an
  // unknown one is magenta with one warning per name.
  const Material& resolve(std::string_view name);

 private:
  Engine& engine_;
  bool loaded_ = false;
  MaterialLibrary library_;
  std::set<std::string, std::less<>> warned_;
};

}  // namespace qm
