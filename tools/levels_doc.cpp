// Writes docs/levels.md, the level makers' reference, from the describe tables (every
// type's fields with their defaults, units and lines of help) and from the wave level's
// data (its spawner's waves, played out), into the prose of tools/levels_doc_template.md.
// Run from the repository's root:
//   ./build/dev/levels_doc            writes docs/levels.md
//   ./build/dev/levels_doc --check    exit 1, saying so, when docs/levels.md is not current
//   ./build/dev/levels_doc --missing  exit 1, naming them, when a type lacks its line of
//                                     what it is for or a field data sets its line of help
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/runner.h"
#include "engine/core/events.h"
#include "engine/core/world_impl.h"
#include "engine/data/fields.h"
#include "engine/data/json_text.h"
#include "enemies/active_agent.h"
#include "game/register.h"
#include "platform/describe.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/world.h"

namespace {

using ek::FieldInfo;
using ek::FieldKind;
using ek::FieldType;
using ek::TypeInfo;

// Binary mode turns off newline translation, so the --check comparison is byte for byte. When the
// file can't be opened, `out` keeps what it held.
bool read(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Escapes the pipes that would otherwise end a Markdown table cell. Each step moves past both the
// backslash and the pipe: in "a|b" the pipe at 1 becomes two characters and the search resumes at
// 3. A step of 1 would land on the same pipe again and loop without end.
std::string cell(std::string text) {
    for (std::size_t at = 0; (at = text.find('|', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\|");
    return text;
}

// The words for the Type column. `f` may be null and serves only to list an integer's named
// values; a list describes its element by calling this again with null, so a list of integers
// reads "list of whole number".
std::string kind_text(const FieldType& t, const FieldInfo* f) {
    switch (t.kind) {
    case FieldKind::bool_: return "true or false";
    case FieldKind::int_: {
        if (!f || f->enum_names.empty()) return "whole number";
        std::string names;
        for (const std::string& n : f->enum_names) names += (names.empty() ? "" : ", ") + ("`\"" + n + "\"`");
        return "one of " + names;
    }
    case FieldKind::float_:
    case FieldKind::double_: return "number";
    case FieldKind::string: return "text";
    case FieldKind::vec2: return "[x, y]";
    case FieldKind::vec3: return "[x, y] or [x, y, z]";
    case FieldKind::color: return "colour [r, g, b(, a)] or \"#rrggbb(aa)\"";
    case FieldKind::ref: {
        // A reference with no target_kind function counts as a plain "object", the same wording as
        // one whose function returns "object".
        const std::string kind = t.target_kind ? t.target_kind() : "object";
        return kind == "object" ? "object" : "object with " + kind;
    }
    case FieldKind::list: return "list of " + kind_text(*t.element, nullptr);
    case FieldKind::call: return "call {\"target\", \"method\"}";
    case FieldKind::layer_mask: return "list of layer names";
    }
    return "";
}

// Every type the engine and the game register, with the fields data sets and the
// methods data may call.
std::string fields_section() {
    std::string out;
    // Two passes over the same registry, engine components first, then behaviours; inside each
    // pass the types keep the registry's order.
    for (const bool behaviours : {false, true}) {
        out += behaviours ? "### The game's behaviours\n\n" : "### The engine's components\n\n";
        for (const auto& owned : ek::Registry::types().list()) {
            const TypeInfo& type = *owned;
            if (type.is_behaviour != behaviours) continue;
            out += "#### " + type.name + "\n\n";
            if (!type.about.empty()) out += type.about + ".\n\n";
            // The defaults are read from a newly made component, so the table shows what a field
            // holds before any data sets it. The instance is freed at the end of this type's turn.
            const std::unique_ptr<ek::Component> fresh = type.make();
            std::string rows;
            for (const FieldInfo& f : type.fields) {
                if (!f.settable) continue;
                const nlohmann::json def = ek::dump_value(*f.type, f.access(*fresh), &f);
                rows += "| `" + f.name + "` | " + cell(kind_text(*f.type, &f)) + " | " +
                        (def.is_null() ? std::string("none") : "`" + cell(ek::flat_text(ek::OrderedJson(def))) + "`") +
                        " | " + cell(f.unit) + " | " + cell(f.help) + " |\n";
            }
            // The heading row is written only when some field is settable, so a type without one
            // gets no empty table.
            if (!rows.empty()) out += "| Field | Type | Default | Unit | What it does |\n|---|---|---|---|---|\n" + rows + "\n";
            std::string calls;
            for (const ek::MethodInfo& m : type.methods) calls += (calls.empty() ? "" : ", ") + ("`" + m.name + "`");
            if (!calls.empty()) out += "A button or an animation event may call " + calls + ".\n\n";
        }
    }
    return out;
}

// The wave level's spawner played out, each soldier gone the moment it comes: what each
// wave sends, and when the door opens.
struct Schedule {
    struct Wave {
        int number = 0;  // currentWave while it ran
        int soldiers = 0, arrows = 0;
        std::vector<int> volleys;  // the arrows before each soldier
    };
    std::vector<Wave> waves;
    // Stays -1 when the door did not open during the play; readers test for >= 0 before printing a
    // time.
    double door = -1;  // game time when the door opened
};

// Listens to the world and fills the Schedule as objects appear. It holds references, so the agent
// and the Schedule must outlive it. Arrows are charged to the next soldier: three arrows, a
// soldier, one arrow, a soldier gives volleys 3 and 1. Arrows after the last soldier are not
// recorded.
class Count final : public ek::WorldListener {
public:
    Count(ActiveAgent& agent, Schedule& s) : agent_(agent), s_(s) {}
    void instantiated(const ek::Object& o) override {
        if (o.tag() == "Arrow") ++since_;
        if (o.tag() != "Enemy") return;
        // A new wave starts when the agent's currentWave differs from the last one recorded, so a
        // wave that sends no soldier leaves no entry.
        if (s_.waves.empty() || s_.waves.back().number != agent_.currentWave) s_.waves.push_back({agent_.currentWave, 0, 0, {}});
        Schedule::Wave& w = s_.waves.back();
        ++w.soldiers;
        w.arrows += since_;
        w.volleys.push_back(since_);
        since_ = 0;
    }

private:
    ActiveAgent& agent_;
    Schedule& s_;
    int since_ = 0;
};

// Plays the "Wave" scene in a world of its own and returns what came. `tweak` changes the spawner
// after the scene is loaded and before the first step. If the scene or its spawner is not found,
// the result has no waves and door is -1.
Schedule play_waves(const std::string& data, const std::function<void(ActiveAgent&)>& tweak) {
    Schedule s;
    ek::World w;
    w.set_data_dir(data);
    w.log().set_echo(false);
    // A fixed seed, so that random draws don't make the text differ between one run and the next;
    // --check depends on getting the same text again.
    w.random().seed(1);
    if (!w.load_scene_now("Wave")) return s;
    ek::Ref<ek::Object> spawner = w.find_with_tag("WaveSpawner");
    if (!spawner || !spawner->find<ActiveAgent>()) return s;
    ActiveAgent& agent = spawner->get<ActiveAgent>();
    tweak(agent);
    if (ek::Ref<ek::Object> knight = w.find_with_tag("Player")) knight->set_active(false);
    Count count(agent, s);
    ek::impl_of(w).add_listener(count);
    // Stops at the door or after 36000 steps of 0.1 seconds, which is 3600 seconds of stepping, so
    // a level whose door stays shut still ends.
    for (int frame = 0; frame < 36000 && s.door < 0; ++frame) {
        w.step_frame(0.1f);
        // The clearing comes after the step, when the listener has already counted what the step
        // brought in.
        for (const char* tag : {"Enemy", "Arrow"})
            for (ek::Object& o : w.tagged(tag)) w.destroy(o);
        // Looked at once per step, so the time is as fine as a step, 0.1 seconds.
        if (agent.Warpdoor && agent.Warpdoor->active()) s.door = w.time();
    }
    // `count` is destroyed before `w`, being declared later, so it must be taken off the world
    // first.
    ek::impl_of(w).remove_listener(count);
    return s;
}

std::string volleys_text(const std::vector<int>& v) {
    std::string out;
    for (int n : v) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

// Fractions of a second are dropped: 125.9 gives "2:05". There is no hours part, so 3600 gives
// "60:00". Callers pass only times >= 0.
std::string minutes(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
    return buf;
}

std::string waves_section(const std::string& data) {
    const Schedule s = play_waves(data, [](ActiveAgent&) {});
    std::string out = "| `currentWave` | Soldiers | Arrows | Arrows before each soldier |\n|---|---|---|---|\n";
    int soldiers = 0, arrows = 0;
    for (const Schedule::Wave& w : s.waves) {
        // A wave whose arrows sum to zero gets words in place of a row of zeros; the sum picks
        // them, not the wave's number.
        out += "| " + std::to_string(w.number) + " | " + std::to_string(w.soldiers) + " | " + std::to_string(w.arrows) +
               " | " + (w.arrows ? volleys_text(w.volleys) : "none: an even wave") + " |\n";
        soldiers += w.soldiers;
        arrows += w.arrows;
    }
    out += "| all | " + std::to_string(soldiers) + " | " + std::to_string(arrows) + " | |\n\n";
    if (s.door >= 0)
        out += "With every soldier gone the moment it comes, the door opens " + minutes(s.door) +
               " (minutes:seconds) into the level: the shortest the level can take.\n";
    return out;
}

// Plays the level once per row. Each play loads its own world, so one row's tweak does not carry
// into the next, and the first row is the untouched level to compare with.
std::string variants_section(const std::string& data) {
    struct Variant {
        // Goes into the table without passing through cell(), so it must hold no pipe.
        const char* what;
        std::function<void(ActiveAgent&)> tweak;
    };
    const Variant variants[] = {
        {"the level as it is", [](ActiveAgent&) {}},
        {"one more soldier in the first wave (`numberOfEnemies` + 1)", [](ActiveAgent& a) { ++a.numberOfEnemies; }},
        {"four more soldiers in the first wave (`numberOfEnemies` + 4)", [](ActiveAgent& a) { a.numberOfEnemies += 4; }},
        {"arrows from the default start (`numberOfArrowsPerWave`: 3)", [](ActiveAgent& a) { a.numberOfArrowsPerWave = 3; }},
        {"one more wave (`numberOfWaves` + 1)", [](ActiveAgent& a) { ++a.numberOfWaves; }},
        {"starting at `currentWave` 1 (the first wave drops arrows)", [](ActiveAgent& a) { a.currentWave = 1; }},
    };
    std::string out = "| The spawner with | Waves | Soldiers | Arrows | Shortest level |\n|---|---|---|---|---|\n";
    for (const Variant& v : variants) {
        const Schedule s = play_waves(data, v.tweak);
        int soldiers = 0, arrows = 0;
        for (const Schedule::Wave& w : s.waves) {
            soldiers += w.soldiers;
            arrows += w.arrows;
        }
        // "never" means the door stayed shut through the whole span play_waves allows.
        out += std::string("| ") + v.what + " | " + std::to_string(s.waves.size()) + " | " + std::to_string(soldiers) +
               " | " + std::to_string(arrows) + " | " + (s.door >= 0 ? minutes(s.door) : std::string("never")) + " |\n";
    }
    return out;
}

// Replaces the first occurrence of the mark only; a text without the mark is left as it was.
void fill(std::string& text, const std::string& mark, const std::string& with) {
    if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), with);
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false, missing = false;
    std::string root = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--check") check = true;
        else if (a == "--missing") missing = true;
        else if (a == "--root" && i + 1 < argc) root = argv[++i];
        else {
            // A --root given last, with no folder after it, ends up here too.
            std::fprintf(stderr, "usage: levels_doc [--check | --missing] [--root REPOSITORY]\n");
            return 2;
        }
    }
    // Registration comes before both uses of the registry, the --missing listing and
    // fields_section, and before the scenes are played.
    ek::register_engine_types();
    register_game_types();
    // Tested first, so --missing wins when --check is given too, and it needs neither the template
    // nor data/.
    if (missing) {
        int lacking = 0;
        for (const auto& type : ek::Registry::types().list()) {
            // The comma ties the count to the print, so both happen under the same condition.
            if (type->about.empty()) std::printf("%s: no line of what it is for (about)\n", type->name.c_str()), ++lacking;
            for (const FieldInfo& f : type->fields)
                if (f.settable && f.help.empty()) std::printf("%s.%s: no line of help\n", type->name.c_str(), f.name.c_str()), ++lacking;
        }
        return lacking ? 1 : 0;
    }
    std::string text;
    const std::string template_path = root + "/tools/levels_doc_template.md", doc_path = root + "/docs/levels.md";
    if (!read(template_path, text)) {
        std::fprintf(stderr, "levels_doc: cannot read %s\n", template_path.c_str());
        return 2;
    }
    const std::string data = root + "/data";
    fill(text, "{{waves}}", waves_section(data));
    fill(text, "{{variants}}", variants_section(data));
    fill(text, "{{fields}}", fields_section());
    if (check) {
        std::string now;
        // A document that can't be read counts as out of date, the same as one that differs.
        // Nothing is written in this mode.
        if (read(doc_path, now) && now == text) return 0;
        std::fprintf(stderr,
                     "levels_doc: %s is not what the describe tables and data/ make now: run build/dev/levels_doc "
                     "from the repository's root\n",
                     doc_path.c_str());
        return 1;
    }
    std::ofstream out(doc_path, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open also leaves the stream in a failed state, so this one test covers it along
    // with an error met while writing.
    if (!out) {
        std::fprintf(stderr, "levels_doc: cannot write %s\n", doc_path.c_str());
        return 2;
    }
    std::printf("wrote %s\n", doc_path.c_str());
    return 0;
}
