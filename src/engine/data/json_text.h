#pragma once
// JSON as the data files write it, and a data file's text changed in place.
//
// data_text lays a value out as tools/format_json.py does: a value that fits in the line
// width stays on one line, a longer one opens with one entry a line. A number that a
// float holds exactly is written as the float's shortest text: a field set to 0.2 is
// "0.2", not "0.20000000298023224".
//
// JsonText keeps a document's text as it is and knows where each value stands in it, so
// that one value can be replaced, or a key or an item added, while every other byte of
// the file stays as it was: the keys' order, the layout, the numbers as written.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ek {

using OrderedJson = nlohmann::ordered_json;

inline constexpr int kDataLineWidth = 110;

// `indent`: the column of the line the value starts on (its key's, or its own as an item).
std::string data_text(const OrderedJson& v, int indent = 0);
// The value on one line: ", " between items, ": " after keys.
std::string flat_text(const OrderedJson& v);

class JsonText {
public:
    // A text that is not JSON is kept, with ok() false and error() saying why.
    JsonText(std::string text, std::string_view source);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& text() const { return text_; }

    // Places are JSON pointers: "" the whole document, "/objects/3/components/0/speed".
    bool has(std::string_view at) const { return find(at) >= 0; }
    // The value as written ("[0, 2]", "0.90"); empty when there is none.
    std::string_view raw(std::string_view at) const;
    std::optional<OrderedJson> value(std::string_view at) const;
    // The value's text as written, its lines moved left by the column it starts at.
    std::string cut(std::string_view at) const;
    // Members of an object or items of an array (0 for anything else, or nothing).
    std::size_t size(std::string_view at) const;
    bool is_object(std::string_view at) const;
    bool is_array(std::string_view at) const;

    // Each edit changes only the bytes it must and is false, changing nothing, when the
    // place is not there or not of its kind. A value written anew is laid out for where it
    // stands: on one line inside a one-line container, else in the container's column.
    bool replace(std::string_view at, const OrderedJson& v);
    // Replaces the member's value, or adds the member after the object's last one.
    bool set_member(std::string_view object, const std::string& key, const OrderedJson& v);
    bool append(std::string_view array, const OrderedJson& v);
    // "/key" as a step of a pointer ("~" and "/" in the key escaped).
    static std::string step(std::string_view key);

private:
    enum class Kind { object, array, scalar };
    struct Node {
        Kind kind = Kind::scalar;
        std::size_t begin = 0, end = 0;  // the value's bytes
        int parent = -1;
        bool member = false;             // a member of an object, with its key
        std::string key;
        std::size_t key_begin = 0, key_end = 0;
        std::vector<int> kids;
    };
    void scan();
    int scan_value(std::size_t& i, int parent);
    void skip_space(std::size_t& i) const;
    int find(std::string_view at) const;
    int member(int object, std::string_view key) const;
    std::string pointer_of(int node) const;
    std::size_t column(std::size_t at) const;  // of a byte, from its line's start
    std::size_t base_column(const Node& n) const;
    bool one_line(const Node& n) const;
    // Puts `text` at `at` in place of `count` bytes, then reads the document again.
    void splice(std::size_t at, std::size_t count, const std::string& text);
    void add_entry(int container, const std::string& key_text, const OrderedJson& v);
    void open_if_long(const std::string& at);

    std::string text_;
    std::string source_;
    std::string error_;
    std::vector<Node> nodes_;
};

}  // namespace ek
