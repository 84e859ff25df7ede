#pragma once
// The check that a name in data names something: the same for a file as it loads and for
// a value typed into the workbench, so that neither takes "background/farr" in silence.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world_impl.h"
#include "platform/describe.h"

namespace ek {

// Every name of the kind that the world knows now (the art's sprites, the scene files...).
std::vector<std::string> known_names(WorldImpl& w, NameKind kind);
// "" when `name` names something of the kind (or is empty: nothing, on purpose), else
// "no sprite 'background/farr' (did you mean 'background/far'?)".
std::string name_fault(WorldImpl& w, NameKind kind, std::string_view name);
// The same for a field's value, a text or a list of texts ("item 2: no sound 'swng'...").
std::string field_name_fault(WorldImpl& w, const FieldInfo& f, const void* value);

}  // namespace ek
