#pragma once
// The workbench's saves: values of the scene's objects written into the data files they
// came from, as the data writes them (refs as the file names them, shortest floats, a
// position of two numbers kept at two). A file is read once for a save and written once,
// through a temporary file renamed over it; every byte the save does not change stays.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/json_text.h"

namespace ek {

class Object;
class World;
template <class>
struct EnginePart;

class DataSaver {
public:
    // `named`: the object that a value's ref names, as the workbench writes refs (a
    // scene path or "@Template/path"). `read`: a file's text (from the data folder), false
    // when it cannot be read; by default the file as it is on the disk.
    using Reader = std::function<bool(const std::string& file, std::string& text)>;
    DataSaver(EnginePart<World>& w, std::function<Object*(std::string_view)> named, Reader read = {});

    struct Place {
        std::string file;  // from the data folder
        std::string at;    // the entry's JSON pointer
    };
    // The object's entry: its own, or, for a child of a template's copy, one of its name
    // in its parent's entry (made there with `create`). None when no file holds it (made
    // while the game ran), with `why` saying so; none and no `why` when it is only not
    // made yet.
    std::optional<Place> entry(const Object& o, bool create, std::string& why);
    // Whether a file holds the object, or can (a child of a copy that one holds), by what
    // the loader recorded: no file is read.
    static bool held(const EnginePart<World>& w, const Object& o);
    // A file's whole text; false when it cannot be read.
    static bool read_text(const std::string& path, std::string& out);

    // Writes `value` (a field's value as the workbench sets it) for the object's field,
    // or for one of the object's own keys (`component` ""), into its entry: unless the
    // file gives the object that value already, written or not. With `only_where_written`,
    // only a value the entry writes is changed. "" when done, else what stops it.
    std::string write(const Object& o, const std::string& component, const std::string& field,
                      const nlohmann::json& value, bool only_where_written = false);

    // The file the last write went to ("" when it wrote nothing and found no entry).
    const std::string& last_file() const { return last_file_; }

    // Writes every file a write changed, each with the text it has now; `files` lists
    // them. "" when all are written.
    std::string commit(std::vector<std::pair<std::string, std::string>>& files);

    // The entry's text as the file has it now, moved to the left margin.
    std::string entry_text(const Place& p);
    // For a copy made while the game runs, which no file holds: an entry that would make
    // it ({"name", "template", "position"}), kept apart from every file.
    void stand_in(const Object& copy_root);

private:
    struct Doc {
        std::string original;
        JsonText text;
    };
    Doc* doc(const std::string& file, std::string& why);
    // The component's entry in the object's entry: the n-th of its type for the n-th of
    // that type on the object, made (with those before it) on a copy when `create`.
    std::optional<std::string> component_entry(const Object& o, JsonText& doc, const std::string& at,
                                               const std::string& component, bool create, std::string& why);
    // Whether the object has `value` from its file: as the entry writes it or, where it
    // does not, as its template (or a new object) gives it.
    bool same_in_effect(const Object& o, const std::optional<Place>& p, const std::string& component,
                        const std::string& field, const std::optional<OrderedJson>& written,
                        const nlohmann::json& value);
    bool same_key_in_effect(const Object& o, const std::string& field, const std::optional<OrderedJson>& written,
                            const nlohmann::json& value) const;
    // The value as the file writes it: refs from the entry's tree, a template or the scene.
    std::optional<OrderedJson> file_form(const Object& o, const Place& p, const std::string& component,
                                         const std::string& field, const nlohmann::json& value,
                                         const std::optional<OrderedJson>& written, std::string& why);
    std::optional<std::string> ref_text(const Object& o, const Place& p, std::string_view value, std::string& why);
    // A ref as a file writes it, resolved as the loader resolves it.
    Object* file_ref(const Object& o, const Place& p, std::string_view text);

    EnginePart<World>& w_;
    std::function<Object*(std::string_view)> named_;
    Reader read_;
    std::map<std::string, Doc> docs_;
    std::string last_file_;
    std::map<std::uint64_t, Place> stand_ins_;
};

}  // namespace ek
