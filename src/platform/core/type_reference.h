#pragma once
// The type reference: every registered component type with its fields (type and
// default) and operations (arguments and result), and every static class with its
// fields. `quillmoor --list-types` and the console's `types` command print it as
// text; `quillmoor --list-types --markdown` writes docs/components.md.

#include "platform/core/registry.h"

#include <string>
#include <string_view>

namespace qm {

// One type (a component type or a static class) as text; empty when no type of
// that name is registered.
std::string describeType(const Registry& registry, std::string_view name);

// Every registered type as text, components first, in name order.
std::string describeTypes(const Registry& registry);

// Every registered type as a Markdown page (docs/components.md).
std::string typeReferenceMarkdown(const Registry& registry);

}  // namespace qm
