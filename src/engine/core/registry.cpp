// The table of component types by name, and the statics the game declares.
#include <stdexcept>

#include "engine/core/world_impl.h"

namespace ek {

// Built on the first call, so code running during static initialisation can already use the table.
Registry& Registry::types() {
    static Registry r;
    return r;
}

const TypeInfo* Registry::find(std::string_view name) const {
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> info) {
    if (find(info->name)) throw std::logic_error("two component types are registered as '" + info->name + "'");
    // The index is the entry's position in types_, so it is taken before the push. Entries are
    // held by pointer, so a returned reference stays good when the vector grows.
    info->index = static_cast<std::uint32_t>(types_.size());
    types_.push_back(std::move(info));
    return *types_.back();
}

Statics& Statics::all() {
    static Statics s;
    return s;
}

std::string join_names(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace ek
