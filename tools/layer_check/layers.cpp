/*
 * Checks that the code of each layer opens no file in a room that layer may not reach, and that
 * files in certain rooms hold no refused text. `read_rules` turns a tab-separated rules file into
 * `Rules`, and `parse_deps` turns Ninja's printed record of dependencies into one `Entry` per
 * object. `check` takes both: it builds a `Tree`, which turns recorded paths into real files and
 * finds their rooms, and judges each listed object's entry with it. It then has the files those
 * entries opened scanned through `refused_at`. The findings go into a `Report` as faults, with
 * notes that explain them.
 */
#include "layers.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>

namespace layers {

namespace {

// Keeps empty fields, so "a\t\tb" gives three fields and "a\t" gives two. There is at least one
// field even for an empty line, which is why `read_entry` can take `f[0]` without a look at the
// size.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// The path with symbolic links and "." and ".." resolved as the file system resolves
// them: a walk out of a folder of links lands where the compiler landed.
fs::path real(const fs::path& p) {
    std::error_code ec;
    // `weakly_canonical` also takes paths whose last parts do not exist, such as an object not
    // built yet. When the file system reports an error, the path is only tidied by its text.
    fs::path r = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : r;
}

// Whether `dir` holds `p` (both real paths), compared a whole component at a time.
bool holds(const fs::path& dir, const fs::path& p) {
    // With whole components "/src/game" holds "/src/game/a.h" but not "/src/gameplay/a.h", which a
    // comparison of plain text would let in. A folder holds itself too.
    auto d = dir.begin(), e = p.begin();
    for (; d != dir.end(); ++d, ++e) {
        if (d->empty()) continue;  // the trailing "" of "a/b/"
        if (e == p.end() || *d != *e) return false;
    }
    return true;
}

// Counts path components. `room_of` compares these counts to find the innermost of several nested
// rooms.
std::size_t depth(const fs::path& p) { return static_cast<std::size_t>(std::distance(p.begin(), p.end())); }

bool is_source(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".cc" || ext == ".cxx" || ext == ".c";
}

// The pointer goes into `rules.layers`, so it is good only until another layer is added.
// `read_entry` uses it at once, within the same entry.
Layer* layer_named(Rules& rules, const std::string& name) {
    for (Layer& l : rules.layers)
        if (l.name == name) return &l;
    return nullptr;
}

bool room_named(const Rules& rules, const std::string& name) {
    return std::any_of(rules.rooms.begin(), rules.rooms.end(), [&](const Room& r) { return r.name == name; });
}

// One line's entry, its fields split at tabs, into the rules: the fault, or "" when it is sound.
std::string read_entry(const std::vector<std::string>& f, Rules& out) {
    const std::string& key = f[0];
    // `n` counts the key as well: "links" with its one folder wants 2. An empty field fails, so a
    // doubled or trailing tab is reported rather than read as an empty name or path.
    auto want = [&](std::size_t n) {
        return f.size() == n && std::none_of(f.begin(), f.end(), [](const std::string& s) { return s.empty(); });
    };
    if (key == "links") {
        if (!want(2)) return "'links' takes one folder";
        // Stored as a real path, like the rooms, the objects and the two folders below, since
        // `holds` and the lookup of objects compare paths by their components and know nothing of
        // links.
        out.link_dirs.push_back(real(f[1]));
    } else if (key == "ninja" || key == "build" || key == "source") {
        if (!want(2)) return "'" + key + "' takes one path";
        if (key == "ninja")
            out.ninja = f[1];
        else if (key == "build")
            out.build_dir = real(f[1]);
        else
            out.source_dir = real(f[1]);
    } else if (key == "room") {
        if (!want(3)) return "'room' takes a name and a folder";
        out.rooms.push_back({f[1], real(f[2])});
    } else if (key == "layer") {
        // `want` does not fit here because the number of rooms is open: a layer with no forbidden
        // room at all is sound.
        if (f.size() < 2 || f[1].empty()) return "'layer' takes a name and the rooms it may not reach";
        if (layer_named(out, f[1])) return "layer '" + f[1] + "' twice";
        Layer l{f[1], {f.begin() + 2, f.end()}, ""};
        // An empty field among the rooms is caught here, as no room can have an empty name.
        // Checking now means that `judge_unit` can compare plain names later without meeting an
        // unknown one.
        for (const std::string& r : l.forbidden)
            if (!room_named(out, r)) return "layer '" + l.name + "' names no room '" + r + "' (rooms come first)";
        out.layers.push_back(std::move(l));
    } else if (key == "refuse") {
        if (!want(5)) return "'refuse' takes a room, word, namespace or define, a name and a line of text";
        if (!room_named(out, f[1])) return "'refuse' names no room '" + f[1] + "' (rooms come first)";
        if (f[2] != "word" && f[2] != "namespace" && f[2] != "define")
            return "'refuse' refuses a word, a namespace or a define, not '" + f[2] + "'";
        out.refusals.push_back({f[1], f[2], f[3], f[4]});
    } else if (key == "why" || key == "object") {
        if (!want(3)) return "'" + key + "' takes a layer and " + (key == "why" ? "a line of text" : "a path");
        // A layer must stand above its "why" and "object" lines. A second "why" for a layer
        // replaces the first, and an object listed twice belongs to the layer named last.
        Layer* l = layer_named(out, f[1]);
        if (!l) return "no layer '" + f[1] + "' (layers come first)";
        if (key == "why")
            l->why = f[2];
        else
            out.objects[real(f[2])] = f[1];
    } else {
        return "unknown entry '" + key + "'";
    }
    return "";
}

}  // namespace

// Stops at the first fault, with the file and line in `error`. `out` is emptied at the start, but
// after a failure it still holds the entries read up to that point, so use it only when the result
// is true.
bool read_rules(std::istream& in, const std::string& file, Rules& out, std::string& error) {
    out = Rules{};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // `getline` takes off only the '\n'. A '\r' left from a Windows line ending would become
        // part of the last field, and so of a path or a name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (const std::string why = read_entry(split_tabs(line), out); !why.empty()) {
            error = file + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    // These can be checked only after the last line, as the three entries may come in any order
    // and anywhere in the file.
    if (out.ninja.empty() || out.build_dir.empty() || out.source_dir.empty()) {
        error = file + ": the ninja, build and source entries are all needed";
        return false;
    }
    if (out.layers.empty()) {
        error = file + ": no layer to check";
        return false;
    }
    return true;
}

// Reads the text of `ninja -t deps`: a header line for each output, its dependencies indented
// below it, then an empty line. The order of the dependencies is kept, because `judge_unit` relies
// on it to tell which source file opened a header.
std::vector<Entry> parse_deps(std::istream& in) {
    std::vector<Entry> out;
    std::string line;
    // The entry that indented lines belong to, or null outside a record. It points into `out`, and
    // a `push_back` may move the elements, so it is set anew after each one.
    Entry* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            current = nullptr;
            continue;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            // Indented lines that follow no header line, or follow one that was not understood,
            // are dropped instead of being added to the previous record.
            if (!current) continue;
            const std::size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos) current->deps.push_back(line.substr(first));
            continue;
        }
        // Searched from the end, so that a path which happens to contain the same text is still
        // cut at the real mark.
        const std::size_t mark = line.rfind(": #deps ");
        if (mark == std::string::npos) {  // "ninja: Entering directory ..."
            current = nullptr;
            continue;
        }
        // "a.o: #deps 3, deps mtime 5 (VALID)" gives the output "a.o" and valid. A line ending in
        // "(STALE)" gives an entry that is not valid, which `check` reports without judging its
        // dependencies.
        out.push_back({line.substr(0, mark), line.size() >= 7 && line.compare(line.size() - 7, 7, "(VALID)") == 0, {}});
        current = &out.back();
    }
    return out;
}

namespace {

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the quote at `at` stands inside a number, as a digit separator (1'000).
bool in_number(const std::string& s, std::size_t at) {
    // Walks back over the whole run of identifier characters and quotes, then looks at its first
    // character. For the second quote of 1'000'000 the run starts at '1', so it is a separator;
    // for the quote of u8'a' it starts at 'u', so it opens a literal.
    std::size_t start = at;
    while (start > 0 && (ident_char(s[start - 1]) || s[start - 1] == '\'')) --start;
    return start < at && std::isdigit(static_cast<unsigned char>(s[start]));
}

// The code alone: comments and the insides of string and character literals (raw
// strings too) become spaces, every line break stays where it was.
std::string code_only(const std::string& s) {
    // The copy keeps the length of `s`, so an offset in the result is the same offset in the
    // source and `line_at` counts the right line. The scan reads `s` and writes only to `out`, so
    // blanking never disturbs what is still to be read.
    std::string out = s;
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && i < out.size(); ++i)
            if (out[i] != '\n') out[i] = ' ';
    };
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            std::size_t end = s.find('\n', i);
            if (end == std::string::npos) end = s.size();
            blank(i, end);
            i = end;
        } else if (s.compare(i, 2, "/*") == 0) {
            std::size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? s.size() : end + 2;
            blank(i, end);
            i = end;
        } else if (s[i] == '"' && i > 0 && s[i - 1] == 'R' && (i < 2 || !ident_char(s[i - 2]) || s[i - 2] == '8' ||
                                                              s[i - 2] == 'u' || s[i - 2] == 'U' || s[i - 2] == 'L')) {
            // The prefix test above accepts R, LR, uR, UR and u8R, but not a name that merely ends
            // in R, such as a macro FOOR before an ordinary string.
            const std::size_t open = s.find('(', i);
            if (open == std::string::npos) break;
            // A raw string ends only at its own delimiter: R"x(a)"b)x" closes at )x" and not at
            // the first )". Backslashes mean nothing inside it, which is why it needs a branch
            // apart from ordinary strings.
            std::string close(1, ')');  // )delimiter"
            close.append(s, i + 1, open - i - 1).push_back('"');
            std::size_t end = s.find(close, open);
            end = end == std::string::npos ? s.size() : end + close.size();
            blank(i + 1, end - 1);
            i = end;
        } else if (s[i] == '"' || (s[i] == '\'' && !in_number(s, i))) {
            const char q = s[i];
            // A backslash takes the next character with it, so \" does not end the string. A line
            // break does end the search, so a lone quote, as in the text of an #error line, blanks
            // no more than the rest of its line. `j` may land one past the end, which `blank`
            // allows for.
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != q && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Lines count from 1, as compilers and editors show them.
int line_at(const std::string& s, std::size_t at) {
    return 1 + static_cast<int>(std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The identifier at `at`, if one starts there.
std::string ident_at(const std::string& s, std::size_t at) {
    // Looks only forward from `at`. A caller that needs the start of a whole word must check the
    // character before it, as `refused_at` does.
    if (at >= s.size() || !ident_char(s[at]) || std::isdigit(static_cast<unsigned char>(s[at]))) return {};
    std::size_t end = at;
    while (end < s.size() && ident_char(s[end])) ++end;
    return s.substr(at, end - at);
}

std::size_t skip_space(const std::string& s, std::size_t at) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    return at;
}

}  // namespace

// Gives the line of each hit in rising order, and a line with two hits appears twice. It searches
// for a first word, the name itself or the keyword "namespace" or "define", and then checks what
// stands around it. The name has to be a single identifier, since it is compared with what
// `ident_at` returns.
std::vector<int> refused_at(const std::string& text, const Refusal& r) {
    const std::string code = code_only(text);
    std::vector<int> lines;
    const std::string& first = r.kind == "word" ? r.name : (r.kind == "namespace" ? "namespace" : "define");
    for (std::size_t at = code.find(first); at != std::string::npos; at = code.find(first, at + 1)) {
        // Whole words only: for "foo" neither "myfoo" nor "foobar" counts.
        if ((at > 0 && ident_char(code[at - 1])) || ident_at(code, at) != first) continue;
        bool hit = r.kind == "word";
        if (r.kind == "namespace") {
            std::size_t next = skip_space(code, at + first.size());
            if (ident_at(code, next) == r.name) {
                next = skip_space(code, next + r.name.size());
                // Only a namespace being opened or qualified counts, as in `namespace foo {` or
                // `namespace foo::bar {`. An alias such as `namespace foo = bar;` has '=' here and
                // is no hit.
                hit = code.compare(next, 1, "{") == 0 || code.compare(next, 2, "::") == 0;
            }
        } else if (r.kind == "define") {
            // Blanks are allowed on both sides of the '#', so "  #  define X" is found. First the
            // walk goes back from "define" to the '#', then from the '#' to the start of the line.
            std::size_t hash = at;  // "#" and nothing but blanks before it on its line
            while (hash > 0 && (code[hash - 1] == ' ' || code[hash - 1] == '\t')) --hash;
            if (hash > 0 && code[hash - 1] == '#') {
                std::size_t bol = hash - 1;
                while (bol > 0 && (code[bol - 1] == ' ' || code[bol - 1] == '\t')) --bol;
                // `ident_at` stops at a parenthesis, so `#define X(a)` is found under the name X
                // as well. Comments are blanks by now, so one standing before the '#' does not
                // hide the definition.
                hit = (bol == 0 || code[bol - 1] == '\n') && at + first.size() < code.size() &&
                      std::isspace(static_cast<unsigned char>(code[at + first.size()])) &&
                      ident_at(code, skip_space(code, at + first.size())) == r.name;
            }
        }
        if (hit) lines.push_back(line_at(code, at));
    }
    return lines;
}

namespace {

// The files of a record as the file system holds them, and the rooms they belong to.
class Tree {
public:
    // Collects every link below the link folders once, for `opened` to use. The walk does not go
    // into linked folders, which is the iterator's default, so each link's own path has a real
    // parent folder. A folder that cannot be read simply gives no links. The rules are held by
    // reference and must outlive the tree.
    explicit Tree(const Rules& rules) : rules_(rules) {
        for (const fs::path& dir : rules.link_dirs) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_symlink(ec)) links_.push_back({it->path(), real(it->path())});
        }
    }

    // A recorded path, real (relative ones are the build folder's, where Ninja runs the
    // compiler).
    const fs::path& resolve(const std::string& p) {
        // Remembered by the recorded text, because the same headers come back in unit after unit
        // and each resolving asks the file system. The returned reference stays good while more
        // paths are added: an `unordered_map` does not move its elements when it grows.
        auto it = resolved_.find(p);
        if (it != resolved_.end()) return it->second;
        fs::path path(p);
        if (path.is_relative()) path = rules_.build_dir / path;
        return resolved_.emplace(p, real(path)).first->second;
    }

    // The files a recorded path stands for: itself, or when it is not there, the files
    // the compiler reached through a link. Ninja writes "a/link/../b" as "a/b", by the
    // text, where the compiler went through the link (the build's include roots are
    // folders of links): each link, and each folder above it, gives one candidate.
    std::vector<fs::path> opened(const fs::path& p) const {
        std::error_code ec;
        if (fs::exists(p, ec)) return {p};
        std::vector<fs::path> found;
        for (const Link& l : links_) {
            // Say /b/inc/ek links to /src/engine and the compiler opened /b/inc/ek/../x.h, which
            // is /src/x.h. Ninja wrote /b/inc/x.h, which is not there. Here `from` is /b/inc and
            // `to` is /src, so the candidate is /src/x.h.
            fs::path from = l.at.parent_path(), to = l.target.parent_path();
            while (true) {
                if (holds(from, p)) {
                    fs::path candidate = to / p.lexically_relative(from);
                    if (fs::exists(candidate, ec) && std::find(found.begin(), found.end(), candidate) == found.end())
                        found.push_back(candidate);
                }
                // Each further ".." in the include takes one more folder off both sides, so both
                // climb together: with /b and / the recorded /b/y.h stands for /y.h. The climb
                // ends when either side is at its root.
                if (from == from.parent_path() || to == to.parent_path()) break;
                from = from.parent_path();
                to = to.parent_path();
            }
        }
        return found;
    }

    // The innermost room wins, so a room inside another takes its files out of the outer one. Of
    // two rooms at the same folder the first in the rules wins. Null means that the file is in no
    // room. The pointer is into the rules, so equal pointers mean the same room.
    const Room* room_of(const fs::path& p) const {
        const Room* best = nullptr;
        for (const Room& r : rules_.rooms)
            if (holds(r.dir, p) && (!best || depth(r.dir) > depth(best->dir))) best = &r;
        return best;
    }

    // Inside the source tree, relative to it; else as it is.
    std::string shown(const fs::path& p) const {
        if (holds(rules_.source_dir, p)) return p.lexically_relative(rules_.source_dir).generic_string();
        return p.generic_string();
    }

private:
    struct Link {
        fs::path at, target;
    };
    const Rules& rules_;
    std::vector<Link> links_;
    std::unordered_map<std::string, fs::path> resolved_;
};

// What one file of a unit reached in one room (none: a file that is not there): the
// first header, and how many more.
struct Reach {
    fs::path file;
    const Room* room;
    fs::path first;
    std::size_t more;
};

// The reaches of one unit, in the order they were opened; `several` when the unit holds
// several files (the unity file, then the files it holds).
std::vector<Reach> judge_unit(Tree& tree, const Layer& layer, const Entry& e, bool& several) {
    std::vector<Reach> reached;
    auto reach = [&](const fs::path& file, const Room* room, const fs::path& header) {
        // One reach for each pair of file and room keeps the report short: three headers of one
        // room give the first by name and `more` as 2.
        auto it = std::find_if(reached.begin(), reached.end(),
                               [&](const Reach& r) { return r.file == file && r.room == room; });
        if (it == reached.end())
            reached.push_back({file, room, header, 0});
        else
            ++it->more;
    };
    auto forbidden = [&](const Room* room) {
        // A file in no room, such as a system header, is never forbidden.
        return room && std::find(layer.forbidden.begin(), layer.forbidden.end(), room->name) != layer.forbidden.end();
    };
    // The entry must have at least one dependency; `check` leaves out those without. Until another
    // source file turns up, everything is charged to this first one.
    fs::path file = tree.resolve(e.deps.front());
    std::size_t sources = 0;
    for (const std::string& d : e.deps) {
        const fs::path& p = tree.resolve(d);
        const std::vector<fs::path> opened = tree.opened(p);
        // No file could be found for the record, not even through the links. It is kept as a reach
        // without a room, so that it is reported instead of passing unjudged.
        if (opened.empty()) reach(file, nullptr, p);
        bool allowed = true;
        for (const fs::path& o : opened)
            if (forbidden(tree.room_of(o))) {
                reach(file, tree.room_of(o), o);
                allowed = false;
            }
        // From here on headers are charged to this source file. One in a forbidden room does not
        // take over, so what it opens stays with the file that included it. A path that was only
        // guessed through a link does not take over either.
        if (allowed && opened.size() == 1 && opened.front() == p && is_source(p)) {
            file = p;
            ++sources;
        }
    }
    // A plain unit counts 1 source, a unity file with one file in it 2, and one with two files 3.
    // Only from 3 on can a header shared by several files have been recorded under just the first
    // of them.
    several = sources > 2;
    return reached;
}

// Every file that the layers' units opened in a room with refusals, read once.
void check_refusals(Tree& tree, const Rules& rules, const std::vector<Entry>& entries, Report& report) {
    if (rules.refusals.empty()) return;
    // A set, because many units open the same header: it is read once, its faults appear once, and
    // the report comes in the order of the paths.
    std::set<fs::path> files;
    for (const Entry& e : entries) {
        if (!e.valid || !rules.objects.count(tree.resolve(e.output))) continue;
        for (const std::string& d : e.deps)
            for (const fs::path& o : tree.opened(tree.resolve(d)))
                if (const Room* room = tree.room_of(o))
                    if (std::any_of(rules.refusals.begin(), rules.refusals.end(),
                                    [&](const Refusal& r) { return r.room == room->name; }))
                        files.insert(o);
    }
    // Reasons already in the notes. Many hits, or several refusals with the same text, give that
    // text a single time.
    std::set<std::string> whys;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Not null here: only files that have a room were put into the set.
        const std::string room = tree.room_of(f)->name;
        for (const Refusal& r : rules.refusals) {
            if (r.room != room) continue;
            const std::string what = r.kind == "word"        ? "names " + r.name
                                     : r.kind == "namespace" ? "opens namespace " + r.name
                                                             : "defines the macro " + r.name;
            for (int line : refused_at(text.str(), r)) {
                report.faults.push_back(tree.shown(f) + ":" + std::to_string(line) + " (" + room + ") " + what);
                if (whys.insert(r.why).second) report.notes.push_back(r.why);
            }
        }
    }
}

}  // namespace

// Faults come in the order of the entries, then refused text, then objects without a record.
// Entries for objects the rules do not list are skipped.
Report check(const Rules& rules, const std::vector<Entry>& entries) {
    Report report;
    Tree tree(rules);
    auto layer_of = [&](const fs::path& object) -> const Layer* {
        auto it = rules.objects.find(object);
        if (it == rules.objects.end()) return nullptr;
        for (const Layer& l : rules.layers)
            if (l.name == it->second) return &l;
        return nullptr;
    };
    std::set<fs::path> recorded;
    std::set<std::string> layers_at_fault;
    bool in_shared_unit = false;
    for (const Entry& e : entries) {
        const fs::path out = tree.resolve(e.output);
        const Layer* layer = layer_of(out);
        if (!layer) continue;
        // Noted before the record is judged, so an object with an outdated record gets that one
        // fault and is not called missing as well at the end.
        recorded.insert(out);
        if (!e.valid) {
            report.faults.push_back(tree.shown(out) +
                                    ": Ninja's record of what it opened is out of date: build again, then check");
            continue;
        }
        if (e.deps.empty()) continue;
        bool several = false;
        const std::vector<Reach> reached = judge_unit(tree, *layer, e, several);
        for (const Reach& r : reached) {
            std::string line = tree.shown(r.file) + " (" + layer->name + ") ";
            // With `more` at 2 the line reads "reaches R: a.h and 2 more of its headers"; with 0
            // it ends after the first header.
            const std::string more = r.more ? " and " + std::to_string(r.more) + " more" : "";
            if (r.room) {
                line +=
                    "reaches " + r.room->name + ": " + tree.shown(r.first) + (r.more ? more + " of its headers" : "");
                // Set only for a forbidden room. A file that is not there says nothing against the
                // layer, so it does not bring in the layer's reason below.
                layers_at_fault.insert(layer->name);
            } else {
                line += "opened " + tree.shown(r.first) + more + (r.more ? ", which are" : ", which is") +
                        " not there: build again, then check";
            }
            report.faults.push_back(line);
        }
        if (!reached.empty() && several) in_shared_unit = true;
    }
    check_refusals(tree, rules, entries, report);
    // An object the rules list but Ninja has no record of was never judged. It is made a fault, so
    // that an incomplete build does not look like a passed check.
    for (const auto& [object, layer] : rules.objects)
        if (!recorded.count(object))
            report.faults.push_back(tree.shown(object) + " (" + layer + "): not in Ninja's record of " +
                                    tree.shown(rules.build_dir) + ": build it, then check");
    // Goes through the rules rather than the set of names, so the reasons keep the order of the
    // rules file, one for each layer at fault.
    for (const Layer& l : rules.layers)
        if (layers_at_fault.count(l.name) && !l.why.empty()) report.notes.push_back(l.why);
    if (!layers_at_fault.empty())
        report.notes.push_back(
            "A file is charged with what the headers it includes reach too; the compiler's -H shows the chain.");
    if (in_shared_unit)
        report.notes.push_back(
            "Several files compile as one unit here: a header is named for the first file of its unit that opened it "
            "(the clang preset builds file by file and names each one).");
    return report;
}

}  // namespace layers
