#include "platform/core/type_reference.h"

#include "platform/core/component.h"

#include <exception>
#include <memory>
#include <vector>

namespace qm {

namespace {

struct FieldLine {
  std::string name, type, value, from;
};

struct OpLine {
  std::string name, signature, from;
};

struct TypeLines {
  std::string name;
  std::string base;
  bool placeable = false;
  std::vector<FieldLine> fields;
  std::vector<OpLine> ops;
};

TypeLines linesOf(const TypeInfo& t) {
  TypeLines out;
  out.name = t.name;
  out.base = t.base;
  out.placeable = static_cast<bool>(t.create);
  // Defaults are read from a fresh component that belongs to no object.
  std::unique_ptr<Component> fresh;
  if (t.create) {
    try {
      fresh = t.create();
    } catch (const std::exception&) {
      fresh.reset();
    }
  }
  for (const FieldInfo& f : t.fields) {
    FieldLine l{f.name, f.typeName ? f.typeName() : "value", "", f.from};
    if (fresh) {
      try {
        l.value = f.save(*fresh).toJson();
      } catch (const std::exception&) {
        l.value.clear();
      }
    }
    out.fields.push_back(std::move(l));
  }
  for (const OpInfo& o : t.ops) out.ops.push_back({o.name, o.signature ? o.signature() : "(...)", o.from});
  return out;
}

TypeLines linesOf(const StaticInfo& s) {
  TypeLines out;
  out.name = s.name;
  for (const StaticField& f : s.fields) {
    FieldLine l{f.name, f.typeName ? f.typeName() : "", "", ""};
    try {
      l.value = f.save().toJson();
    } catch (const std::exception&) {
      l.value.clear();
    }
    out.fields.push_back(std::move(l));
  }
  return out;
}

std::string text(const TypeLines& t, bool isStatic) {
  std::string s = t.name;
  if (isStatic) {
    s += " (static class)\n";
  } else {
    s += " (component, base " + t.base + (t.placeable ? ")\n" : "; not placed itself, only derived types)\n");
  }
  if (!t.fields.empty()) s += isStatic ? "  fields (value at start-up):\n" : "  fields (default):\n";
  for (const FieldLine& f : t.fields) {
    s += "    " + f.name + (f.type.empty() ? "" : ": " + f.type);
    if (!f.value.empty()) s += " = " + f.value;
    if (!f.from.empty()) s += "  [" + f.from + "]";
    s += "\n";
  }
  if (!t.ops.empty()) s += "  operations:\n";
  for (const OpLine& o : t.ops) {
    s += "    " + o.name + o.signature;
    if (!o.from.empty()) s += "  [" + o.from + "]";
    s += "\n";
  }
  return s;
}

// Table cells: a bar would end the cell, a line break the row.
std::string cell(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

std::string code(const std::string& s) {
  if (s.empty()) return s;
  std::string out(1, '`');
  out += cell(s);
  out += '`';
  return out;
}

std::string markdown(const TypeLines& t, bool isStatic) {
  std::string s = "### " + t.name + "\n\n";
  if (!isStatic) {
    s += "Base: " + t.base + "." + (t.placeable ? "" : " Not placed itself; only types derived from it are.") + "\n\n";
  }
  if (!t.fields.empty()) {
    s += isStatic ? "| Field | Type | Value at start-up |\n| --- | --- | --- |\n"
                  : "| Field | Type | Default |\n| --- | --- | --- |\n";
    for (const FieldLine& f : t.fields) {
      s += "| " + code(f.name) + (f.from.empty() ? "" : " (" + f.from + ")") + " | " + cell(f.type) + " | " +
           code(f.value) + " |\n";
    }
    s += "\n";
  }
  if (!t.ops.empty()) {
    s += "| Operation | Arguments and result |\n| --- | --- |\n";
    for (const OpLine& o : t.ops) {
      s += "| " + code(o.name) + (o.from.empty() ? "" : " (" + o.from + ")") + " | " + code(o.signature) + " |\n";
    }
    s += "\n";
  }
  if (t.fields.empty() && t.ops.empty()) s += "No fields or operations.\n\n";
  return s;
}

}  // namespace

std::string describeType(const Registry& registry, std::string_view name) {
  if (const TypeInfo* t = registry.find(name)) return text(linesOf(*t), false);
  if (const StaticInfo* s = registry.findStatic(name)) return text(linesOf(*s), true);
  return {};
}

std::string describeTypes(const Registry& registry) {
  std::string s;
  for (const TypeInfo* t : registry.types()) s += text(linesOf(*t), false) + "\n";
  for (const std::string& n : registry.staticNames()) s += text(linesOf(*registry.findStatic(n)), true) + "\n";
  return s;
}

std::string typeReferenceMarkdown(const Registry& registry) {
  std::string s =
      "# Component reference\n\n"
      "Generated from the component registry; do not edit by hand. After adding or changing a\n"
      "registered type, regenerate it from the repository root with\n\n"
      "    build/ci/quillmoor --list-types --markdown > docs/components.md\n\n"
      "(or `scripts/components-doc.sh`, which builds the game first). A test fails while this\n"
      "page and the registry disagree.\n\n"
      "Every component type that scenes and scripts can name, with its fields (the type and the\n"
      "value a new component has) and its operations (the arguments they take and what they\n"
      "return), then the static classes of session state. Fields and operations marked with a\n"
      "type name in parentheses come from that base type. Scene files set fields by name\n"
      "(docs/scene-format.md); scripts read and set them and call operations as `Type.name`\n"
      "(docs/automation.md).\n\n"
      "Types: `object` is a reference to a scene object (its path), `ref X` a reference to the\n"
      "X component on an object, `rotation` Euler angles in degrees, `vec3` an array of three\n"
      "numbers.\n\n"
      "## Components\n\n";
  for (const TypeInfo* t : registry.types()) s += markdown(linesOf(*t), false);
  s += "## Static classes\n\n";
  for (const std::string& n : registry.staticNames()) s += markdown(linesOf(*registry.findStatic(n)), true);
  while (s.size() > 1 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') s.pop_back();
  return s;
}

}  // namespace qm
