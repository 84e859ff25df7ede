#pragma once
// The layer check: reads what each translation unit of a layer really opened (Ninja's
// record of the compiler's dependency output, `ninja -t deps`) and names every file that
// reaches a room its layer may not reach, whatever the include's spelling: a relative
// path, a walk out of a folder of links, a system header. Then it reads the code of every
// file opened in a room with refusals, for what no include shows: a name the room may
// not use (the engine's door), a namespace it may not open (to declare an engine
// function), a macro it may not define (`#define private public`). The build writes the
// rules (CMakeLists.txt: which folders make which room, which objects make which layer,
// what each layer may not reach, what each room refuses).
#include <filesystem>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace layers {

namespace fs = std::filesystem;

// A room: a folder of the source tree or of a library. A file belongs to the room with
// the longest folder that holds it (src/engine/host is the host, not the engine).
struct Room {
    std::string name;
    fs::path dir;
};

// A layer: what one target compiles, and the rooms it may not reach.
struct Layer {
    std::string name;
    std::vector<std::string> forbidden;
    std::string why;  // one line for a reader who meets a fault
};

// What the code of a room's files may not hold, outside comments and literals: the
// identifier `name` (word), a `namespace name {` or `namespace name::` (namespace), a
// `#define name` (define).
struct Refusal {
    std::string room;
    std::string kind;
    std::string name;
    std::string why;
};

struct Rules {
    fs::path ninja;
    fs::path build_dir;
    fs::path source_dir;
    // Folders of links (the build's include roots): a walk out of one ("platform/../x")
    // is followed as the compiler followed it.
    std::vector<fs::path> link_dirs;
    std::vector<Room> rooms;
    std::vector<Layer> layers;
    std::vector<Refusal> refusals;
    // Every object of a layer's target (its precompiled header too) and its layer. The
    // record must hold each one as compiled; other records are not judged.
    std::map<fs::path, std::string> objects;
};

// Reads the rules the build wrote: one line per entry, fields separated by tabs:
//   ninja PATH | build DIR | source DIR | links DIR | room NAME DIR
//   layer NAME [ROOM...] (the rooms it may not reach) | why LAYER TEXT | object LAYER PATH
//   refuse ROOM word|namespace|define NAME WHY
// and '#' comments. False, with `error` naming the file and line, on anything else.
bool read_rules(std::istream& in, const std::string& file, Rules& out, std::string& error);

// One output of Ninja's record: the file it built, whether the record is current, and
// every file the compiler opened for it, in the order it first opened them.
struct Entry {
    std::string output;
    bool valid = false;
    std::vector<std::string> deps;
};
// Parses `ninja -t deps`: an output line ("OUT: #deps N, deps mtime M (VALID)"), its
// dependencies indented below it. Other lines (ninja's own notes) are skipped.
std::vector<Entry> parse_deps(std::istream& in);

struct Report {
    std::vector<std::string> faults;  // one line each: the file, its layer, the room, the header
    std::vector<std::string> notes;   // what helps to read them
    bool ok() const { return faults.empty(); }
};
// Judges the record of each object of the rules. In a unit of several files (the unity
// build), a header is charged to the file of the unit that was being read when the
// compiler first opened it. Files opened in a room with refusals are read from disk.
Report check(const Rules& rules, const std::vector<Entry>& entries);

// The lines of `code` (a C++ file's text) where it does what `r` refuses, counted from 1.
std::vector<int> refused_at(const std::string& code, const Refusal& r);

}  // namespace layers
