#pragma once
// Builds object trees from scene and template documents, and copies trees.
// Internal to the engine; docs/scene-format.md describes the documents.

#include "platform/core/registry.h"
#include "platform/core/value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class Component;
class Engine;
class SceneObject;

class SceneBuilder final : public BindContext {
 public:
  // `file` names the document in error messages.
  SceneBuilder(Engine& engine, std::string file);

  // {"objects": [...]}: the scene's roots, not yet in the scene.
  std::vector<std::unique_ptr<SceneObject>> buildScene(const Value& document);
  // {"object": {...}}: a template asset's root.
  std::unique_ptr<SceneObject> buildTemplate(const Value& document, const std::string& name);

  // A deep copy of `original`; references into it are moved into the copy.
  static std::unique_ptr<SceneObject> copyTree(Engine& engine, const SceneObject& original);

  void defer(std::function<void()> fixup) override;
  SceneObject& resolveObject(std::string_view path) override;
  SceneObject& resolveTemplate(std::string_view name) override;

 private:
  // The place of an entry in the document, made only when a message needs it.
  using Place = std::function<std::string()>;

  std::unique_ptr<SceneObject> buildObject(const Value& v, SceneObject* parent, const Place& at);
  void bindComponent(SceneObject& obj, const Value& v);
  // Loads one field (or the "enabled" switch) of a component; `owner` names the
  // component for an unknown key, `place` the field for a bad value.
  void bindField(Component& c, const std::string& key, const Value& value, const Place& owner, const Place& place);
  void applyOverrides(SceneObject& root, const Value& overrides, const std::string& where);
  void runFixups();
  [[noreturn]] void fail(const std::string& where, const std::string& what) const;

  struct Fixup {
    Place where;
    std::function<void()> fn;
  };
  Engine& engine_;
  std::string file_;
  Place where_;  // place being bound, for deferred errors
  std::vector<SceneObject*> roots_;
  std::vector<Fixup> fixups_;
};

}  // namespace qm
