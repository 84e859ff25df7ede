/*
 * Edits JSON as text, so that a change rewrites the stretch around one value and the rest stays as
 * it was written. The constructor checks the text with the parser, then a scan records where each
 * value and key stands in text_. Lookups walk those nodes by path. An edit finds its node, works
 * out the new text, splices it in, scans everything again and then opens the line if it has grown
 * past kDataLineWidth. Node numbers, node references and views from raw() hold only until the next
 * edit; paths are what is carried across one.
 */
#include "engine/data/json_text.h"

#include <cmath>

#include "engine/data/json_read.h"
#include "platform/float_chars.h"

namespace ek {

namespace {
std::string number_text(const OrderedJson& v) {
    if (!v.is_number_float()) return v.dump();
    const double d = v.get<double>();
    const auto f = static_cast<float>(d);
    // A double that is exactly a float is written from the float. 0.1f, held as
    // 0.10000000149011612, passes this test; the double 0.1 does not, since its nearest float
    // differs, and keeps the library's own text.
    if (std::isfinite(d) && static_cast<double>(f) == d) return float_text(f);
    return v.dump();
}

void flat_into(const OrderedJson& v, std::string& out) {
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [k, x] : v.items()) {
            if (!first) out += ", ";
            first = false;
            // Dumping the key as a JSON string adds the quotes and escapes whatever it holds.
            out += OrderedJson(k).dump();
            out += ": ";
            flat_into(x, out);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            flat_into(v[i], out);
        }
        out += ']';
    } else if (v.is_number()) {
        out += number_text(v);
    } else {
        out += v.dump();
    }
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// "/objects/3" as its steps, "~1" and "~0" read as '/' and '~'.
std::vector<std::string> pointer_steps(std::string_view at) {
    std::vector<std::string> steps;
    if (at.empty() || at[0] != '/') return steps;
    std::string step;
    // Runs one past the end so that the last step is pushed too: "/a~1b/3" gives "a/b" and "3". An
    // empty path gives no steps, which find() takes as the root.
    for (std::size_t i = 1; i <= at.size(); ++i) {
        if (i == at.size() || at[i] == '/') {
            steps.push_back(std::move(step));
            step.clear();
        } else if (at[i] == '~' && i + 1 < at.size()) {
            step += at[++i] == '1' ? '/' : '~';
        } else {
            step += at[i];
        }
    }
    return steps;
}

}  // namespace

// The reverse of pointer_steps() for one key. Each character is escaped once, so the '~' of a "~1"
// made here is not escaped again: "a/b~" becomes "/a~1b~0".
std::string JsonText::step(std::string_view key) {
    std::string out = "/";
    for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return out;
}

std::string flat_text(const OrderedJson& v) {
    std::string out;
    flat_into(v, out);
    return out;
}

// Keeps a value flat if it fits the width from column `indent`, else puts one entry on each line,
// two columns further in, and decides again for each entry. Scalars and empty containers stay flat
// at any length, having nothing to break at. The first line carries no padding, because the caller
// has already placed it.
std::string data_text(const OrderedJson& v, int indent) {
    std::string flat = flat_text(v);
    const auto col = static_cast<std::size_t>(indent);
    if (flat.size() + col <= static_cast<std::size_t>(kDataLineWidth) || !v.is_structured() || v.empty()) return flat;
    const std::string pad = spaces(col + 2);
    std::string out(v.is_object() ? "{\n" : "[\n");
    bool first = true;
    for (const auto& [k, x] : v.items()) {
        if (!first) out += ",\n";
        first = false;
        out += pad;
        if (v.is_object()) out += OrderedJson(k).dump() + ": ";
        out += data_text(x, indent + 2);
    }
    out += "\n" + spaces(col) + (v.is_object() ? "}" : "]");
    return out;
}

JsonText::JsonText(std::string text, std::string_view source) : text_(std::move(text)), source_(source) {
    // The parsed document is dropped: this call is here to refuse bad text. scan() relies on that,
    // as it checks no syntax itself. After a failure there are no nodes, and find() answers -1 for
    // every path.
    const JsonRead read = parse_json(text_, source_);
    if (!read.ok()) {
        error_ = read.error;
        return;
    }
    scan();
}

void JsonText::skip_space(std::size_t& i) const {
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\n' || text_[i] == '\r' || text_[i] == '\t')) ++i;
}

void JsonText::scan() {
    nodes_.clear();
    std::size_t i = 0;
    skip_space(i);
    // The root is always node 0 and the one node with parent -1; find() and pointer_of() count on
    // both.
    scan_value(i, -1);
}

// The text has been read as JSON already: the scan only marks where each value stands.
int JsonText::scan_value(std::size_t& i, int parent) {
    const int me = static_cast<int>(nodes_.size());
    // The node is reached by number from here on, not through a held reference: scanning the
    // children grows nodes_ and may move it.
    nodes_.push_back({});
    nodes_[static_cast<std::size_t>(me)].begin = i;
    nodes_[static_cast<std::size_t>(me)].parent = parent;
    const char open = text_[i];
    // Goes from the opening quote to just past the closing one. The character after a backslash is
    // skipped, so \" does not end the string.
    auto string_end = [this](std::size_t& j) {
        for (++j; j < text_.size() && text_[j] != '"'; ++j)
            if (text_[j] == '\\') ++j;
        ++j;
    };
    if (open == '{' || open == '[') {
        nodes_[static_cast<std::size_t>(me)].kind = open == '{' ? Kind::object : Kind::array;
        const char close = open == '{' ? '}' : ']';
        ++i;
        skip_space(i);
        while (i < text_.size() && text_[i] != close) {
            std::size_t key_begin = 0, key_end = 0;
            if (open == '{') {
                key_begin = i;
                string_end(i);
                key_end = i;
                skip_space(i);
                ++i;  // ':'
                skip_space(i);
            }
            // In {"a": 1} the key spans 1 to 4 and its value 6 to 7, ends excluded, and the object
            // ends at 8.
            const int kid = scan_value(i, me);
            Node& k = nodes_[static_cast<std::size_t>(kid)];
            if (open == '{') {
                // Parsed rather than copied, so that a key written with escapes is compared by
                // what it means. key_begin and key_end still mark its written form.
                k.key = OrderedJson::parse(text_.substr(key_begin, key_end - key_begin)).get<std::string>();
                k.key_begin = key_begin;
                k.key_end = key_end;
                k.member = true;
            }
            nodes_[static_cast<std::size_t>(me)].kids.push_back(kid);
            skip_space(i);
            if (i < text_.size() && text_[i] == ',') ++i;
            skip_space(i);
        }
        ++i;
    } else if (open == '"') {
        string_end(i);
    } else {
        while (i < text_.size() && std::string_view(",]} \t\r\n").find(text_[i]) == std::string_view::npos) ++i;
    }
    nodes_[static_cast<std::size_t>(me)].end = i;
    return me;
}

int JsonText::find(std::string_view at) const {
    if (nodes_.empty()) return -1;
    int n = 0;
    for (const std::string& token : pointer_steps(at)) {
        const Node& node = nodes_[static_cast<std::size_t>(n)];
        if (node.kind == Kind::object) {
            n = member(n, token);
        } else if (node.kind == Kind::array) {
            std::size_t index = 0;
            // Nine digits at most, so that the conversion below cannot overflow. Signs and "-" are
            // refused as well.
            if (token.empty() || token.size() > 9 || token.find_first_not_of("0123456789") != std::string::npos) return -1;
            index = std::stoul(token);
            n = index < node.kids.size() ? node.kids[index] : -1;
        } else {
            return -1;
        }
        if (n < 0) return -1;
    }
    return n;
}

// The first match is the only one, since the parse refuses a key written twice and set_member()
// replaces a key that is there.
int JsonText::member(int object, std::string_view key) const {
    for (int k : nodes_[static_cast<std::size_t>(object)].kids)
        if (nodes_[static_cast<std::size_t>(k)].key == key) return k;
    return -1;
}

// Turns a node number, which the next scan makes stale, into a path that can be looked up again
// afterwards. The root gives "".
std::string JsonText::pointer_of(int n) const {
    std::vector<std::string> steps;  // from the node up
    while (n > 0) {
        const Node& node = nodes_[static_cast<std::size_t>(n)];
        const Node& up = nodes_[static_cast<std::size_t>(node.parent)];
        std::size_t index = 0;
        while (up.kids[index] != n) ++index;
        steps.push_back(node.member ? step(node.key) : std::string(1, '/').append(std::to_string(index)));
        n = node.parent;
    }
    std::string out;
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) out += *s;
    return out;
}

// A view into text_, to be used before the next edit. Empty means that nothing is there, as a
// written value has at least one character.
std::string_view JsonText::raw(std::string_view at) const {
    const int n = find(at);
    if (n < 0) return {};
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    return std::string_view(text_).substr(node.begin, node.end - node.begin);
}

std::optional<OrderedJson> JsonText::value(std::string_view at) const {
    const std::string_view r = raw(at);
    // A missing value is nullopt, while a written null comes back as a JSON null.
    if (r.empty()) return std::nullopt;
    return OrderedJson::parse(r);
}

std::string JsonText::cut(std::string_view at) const {
    const int n = find(at);
    if (n < 0) return {};
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    const std::size_t col = column(node.begin);
    std::string out;
    for (std::size_t i = node.begin; i < node.end; ++i) {
        out += text_[i];
        if (text_[i] != '\n') continue;
        // Takes at most the value's own column off each following line: for an item at column 4,
        // lines indented by 6 and 4 come out at 2 and 0. Strings are not touched, because JSON
        // allows no raw line break inside them.
        for (std::size_t k = 0; k < col && i + 1 < node.end && text_[i + 1] == ' '; ++k) ++i;
    }
    return out;
}

std::size_t JsonText::size(std::string_view at) const {
    const int n = find(at);
    return n < 0 ? 0 : nodes_[static_cast<std::size_t>(n)].kids.size();
}

bool JsonText::is_object(std::string_view at) const {
    const int n = find(at);
    return n >= 0 && nodes_[static_cast<std::size_t>(n)].kind == Kind::object;
}

bool JsonText::is_array(std::string_view at) const {
    const int n = find(at);
    return n >= 0 && nodes_[static_cast<std::size_t>(n)].kind == Kind::array;
}

// Counted in bytes from the last line break before `at`, so a character of several bytes counts as
// several columns.
std::size_t JsonText::column(std::size_t at) const {
    const std::size_t nl = text_.rfind('\n', at == 0 ? 0 : at - 1);
    return nl == std::string::npos || at == 0 ? at : at - nl - 1;
}

bool JsonText::one_line(const Node& n) const {
    // With no line break left in the text, find() gives npos, which is past any end, and the node
    // counts as one line.
    return text_.find('\n', n.begin) >= n.end;
}

// The column a node's entries are laid out from: its key's for a member, its own for an item.
std::size_t JsonText::base_column(const Node& n) const { return column(n.member ? n.key_begin : n.begin); }

// The new text is not parsed again, so callers must leave valid JSON behind. They must also take
// all they need from a node before calling, since the scan clears nodes_.
void JsonText::splice(std::size_t at, std::size_t count, const std::string& text) {
    text_.replace(at, count, text);
    scan();
}

bool JsonText::replace(std::string_view at, const OrderedJson& v) {
    const int n = find(at);
    if (n < 0) return false;
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    // Inside a container written on one line the new value stays flat, so that its neighbours
    // remain on that line; open_if_long() then splits the line if needed.
    const bool inline_here = node.parent >= 0 && one_line(nodes_[static_cast<std::size_t>(node.parent)]);
    const std::string text = inline_here ? flat_text(v) : data_text(v, static_cast<int>(base_column(node)));
    const std::string place = pointer_of(n);
    splice(node.begin, node.end - node.begin, text);
    open_if_long(place);
    return true;
}

bool JsonText::set_member(std::string_view object, const std::string& key, const OrderedJson& v) {
    const int o = find(object);
    if (o < 0 || nodes_[static_cast<std::size_t>(o)].kind != Kind::object) return false;
    const std::string place = std::string(object) + step(key);
    // An existing key keeps its place and its spelling; only the value changes.
    if (member(o, key) >= 0) return replace(place, v);
    add_entry(o, OrderedJson(key).dump() + ": ", v);
    open_if_long(place);
    return true;
}

bool JsonText::append(std::string_view array, const OrderedJson& v) {
    const int a = find(array);
    if (a < 0 || nodes_[static_cast<std::size_t>(a)].kind != Kind::array) return false;
    // The count before adding is the index the new item will have.
    const std::size_t index = nodes_[static_cast<std::size_t>(a)].kids.size();
    add_entry(a, "", v);
    open_if_long(std::string(array) + "/" + std::to_string(index));
    return true;
}

// Adds `v` (after `key_text`, for an object) as the container's last entry.
void JsonText::add_entry(int container, const std::string& key_text, const OrderedJson& v) {
    const Node& c = nodes_[static_cast<std::size_t>(container)];
    if (c.kids.empty()) {
        // Replaces all between the brackets, so blanks in an empty "{ }" go too: it runs from 0 to
        // 3, and the one byte at 1 is replaced.
        splice(c.begin + 1, c.end - c.begin - 2, key_text + flat_text(v));
        return;
    }
    const Node& last = nodes_[static_cast<std::size_t>(c.kids.back())];
    if (one_line(c)) {
        splice(last.end, 0, ", " + key_text + flat_text(v));
    } else {
        // The new entry lines up with the last one, whatever indent the file uses.
        const std::size_t col = base_column(last);
        splice(last.end, 0, ",\n" + spaces(col) + key_text + data_text(v, static_cast<int>(col)));
    }
}

// As the layout of the data files has it: when a one-line value's line runs past the width,
// the outermost one-line container on it opens with one entry a line (each as written),
// and so on inwards while a line is still too long.
void JsonText::open_if_long(const std::string& at) {
    int n = find(at);
    if (n < 0) return;
    // The whole line is measured, with the key, the siblings and any closing brackets on it, not
    // just the value at `at`.
    const std::size_t line_begin = nodes_[static_cast<std::size_t>(n)].begin - column(nodes_[static_cast<std::size_t>(n)].begin);
    std::size_t line_end = text_.find('\n', nodes_[static_cast<std::size_t>(n)].begin);
    if (line_end == std::string::npos) line_end = text_.size();
    if (line_end - line_begin <= static_cast<std::size_t>(kDataLineWidth)) return;
    while (nodes_[static_cast<std::size_t>(n)].parent >= 0 && one_line(nodes_[static_cast<std::size_t>(nodes_[static_cast<std::size_t>(n)].parent)]))
        n = nodes_[static_cast<std::size_t>(n)].parent;
    const Node& top = nodes_[static_cast<std::size_t>(n)];
    // A long scalar or an empty container cannot be opened, and one already spread over lines
    // needs no opening.
    if (top.kind == Kind::scalar || top.kids.empty() || !one_line(top)) return;
    const std::size_t base = base_column(top);
    std::string opened(1, text_[top.begin]);
    std::vector<std::string> kids;
    for (std::size_t i = 0; i < top.kids.size(); ++i) {
        const Node& k = nodes_[static_cast<std::size_t>(top.kids[i])];
        opened += (i ? ",\n" : "\n") + spaces(base + 2);
        if (k.member) opened += text_.substr(k.key_begin, k.key_end - k.key_begin) + ": ";
        // Entries are copied as text, so their numbers and inner spacing stay as written. At
        // column 2, "a": [1, 2] puts its items at column 4 and the closing bracket back at 2.
        opened += text_.substr(k.begin, k.end - k.begin);
        kids.push_back(pointer_of(top.kids[i]));
    }
    opened += "\n" + spaces(base) + text_[top.end - 1];
    splice(top.begin, top.end - top.begin, opened);
    // Paths were collected before the splice because it renumbers the nodes. Each entry now starts
    // its own line and is measured afresh; the recursion ends because it goes one level inwards
    // each time.
    for (const std::string& kid : kids) open_if_long(kid);
}

}  // namespace ek
