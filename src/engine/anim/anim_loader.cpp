// Animation controller files: data/animators/NAME.json.
//
// {"parameters": [{"name": "Walking", "type": "bool", "default": false}, {"name": "Attack", "type": "trigger"}],
//  "initial": "Idle",                       (else the first state)
//  "states": [{"name": "Idle", "frames": ["knight/idle_0", ...], "frameRate": 8, "loop": true,
//              "length": 1.0,               (else frames / frameRate)
//              "events": [{"time": 0.25, "method": "Hit"}, {"time": 0, "sound": "swing"}]}],
//  "transitions": [{"from": "Idle" | "any", "to": "Walk",
//                   "conditions": [{"param": "Walking", "equals": true}, {"param": "Attack"}],
//                   "exitTime": 0.9, "duration": 0.1, "toSelf": false}]}
//
// Any error makes the whole controller unusable: a half-read state machine would play
// something nobody wrote.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/anim/anim_def.h"
#include "engine/core/names.h"
#include "engine/data/field_reader.h"
#include "engine/data/json_read.h"
#include "platform/log.h"

namespace ek {

using nlohmann::json;

namespace {

using Reader = FieldReader;

// Gives the position of the first state of that name, or -1. Transitions and the initial state are
// stored as such positions, so the list must keep its order once they are resolved.
int index_of(const std::vector<AnimStateDef>& states, const std::string& name) {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// AnimController keeps its run-time values in the order of this list, so the position found here
// also finds the value there.
int index_of(const std::vector<AnimParamDef>& params, const std::string& name) {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return static_cast<int>(i);
    return -1;
}

// " (did you mean 'Run'?)" among the states or parameters.
template <class Def>
std::string nearest(const std::string& name, const std::vector<Def>& defs) {
    std::vector<std::string> names;
    for (const Def& d : defs) names.push_back(d.name);
    return did_you_mean(name, names);
}

// Carries on after a bad entry, so one load can report several mistakes. It has to run before
// read_transitions(), which looks up the parameters of conditions in out.params.
void read_params(Reader& r, const json& list, AnimControllerDef& out) {
    if (!list.is_array()) return r.error("parameters", "expected a list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& p = list[i];
        std::string where = "parameters[" + std::to_string(i) + "]";
        if (!r.object(p, where, {"name", "type", "default"})) continue;
        AnimParamDef d;
        if (!r.string(p, "name", where, d.name, true)) continue;
        where = "parameter '" + d.name + "'";
        std::string type;
        if (r.string(p, "type", where, type, true)) {
            if (type == "trigger")
                d.trigger = true;
            else if (type != "bool")
                r.error(where, "type: expected \"bool\" or \"trigger\", got \"" + type + "\"");
        }
        r.boolean(p, "default", where, d.initial);
        // Checked before the push, or the parameter would find itself. A duplicate is still added,
        // but the error makes read_controller() return false.
        if (index_of(out.params, d.name) >= 0) r.error(where, "defined twice");
        out.params.push_back(std::move(d));
    }
}

void read_events(Reader& r, const json& list, const std::string& where, AnimStateDef& s) {
    if (!list.is_array()) return r.error(where, "events: expected a list");
    if (list.size() > kMaxStateEvents)
        return r.error(where, "events: " + std::to_string(list.size()) + " of them, more than the " +
                                  std::to_string(kMaxStateEvents) + " a state may have");
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string at = where + ", events[" + std::to_string(i) + "]";
        if (!r.object(list[i], at, {"time", "method", "sound"})) continue;
        AnimEventDef e;
        // The time has to be written out, although e.time starts at 0: an event without one is an
        // error, not an event on entry.
        if (!list[i].contains("time")) r.error(at, "missing \"time\"");
        r.number(list[i], "time", at, e.time, 0, kMaxStateSeconds);
        // An event calls a method or plays a sound: one of the two.
        const bool method = list[i].contains("method"), sound = list[i].contains("sound");
        if (method == sound)
            r.error(at, "expected a \"method\" or a \"sound\", one of them");
        else if (method ? r.string(list[i], "method", at, e.method, true)
                        : r.string(list[i], "sound", at, e.sound, true))
            s.events.push_back(std::move(e));
    }
    // Playback walks this list in order, so events of one pass fire by time; the stable sort keeps
    // those of equal time in file order, say a method and a sound both at 0.25. Calls are later
    // bound by position in the sorted list, so nothing may reorder it after that.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const AnimEventDef& a, const AnimEventDef& b) { return a.time < b.time; });
}

void read_states(Reader& r, const json& list, AnimControllerDef& out) {
    // An empty list is an error because initial_state, 0 by default, must point at a real entry.
    if (!list.is_array() || list.empty()) return r.error("states", "expected a non-empty list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& s = list[i];
        std::string where = "states[" + std::to_string(i) + "]";
        if (!r.object(s, where, {"name", "frames", "frameRate", "loop", "length", "events"})) continue;
        AnimStateDef d;
        if (!r.string(s, "name", where, d.name, true)) continue;
        where = "state '" + d.name + "'";
        if (auto f = s.find("frames"); f != s.end()) {
            if (!f->is_array())
                r.error(where, "frames: expected a list of sprite names");
            else
                for (const json& name : *f) {
                    if (name.is_string())
                        d.frames.push_back(name.get<std::string>());
                    else
                        r.error(where, "frames: not a sprite name: " + json_excerpt(name));
                }
        }
        r.number(s, "frameRate", where, d.frame_rate, 0, kMaxFrameRate);
        r.boolean(s, "loop", where, d.loop);
        if (s.contains("length")) {
            r.number(s, "length", where, d.length, 0, kMaxStateSeconds);
            // 0 is allowed and means that the state does not wrap. A tiny length above 0 would
            // make a loop run through many passes in one frame, so 0.0005 is refused and 0.001
            // passes.
            if (d.length > 0 && d.length < kMinLoopSeconds)
                r.error(where, "length: expected 0 or at least " + format_number(kMinLoopSeconds) + " seconds, got " +
                                   json_excerpt(s["length"]));
        } else if (d.frame_rate > 0) {
            // 6 frames at 12 per second give 0.5 s. A very low rate is cut off at the limit: 1
            // frame at 0.0001 would last 10000 s and becomes 3600. A rate of 0 does not get here,
            // so nothing is divided by zero and the length stays 0.
            d.length = std::min(static_cast<float>(d.frames.size()) / d.frame_rate, kMaxStateSeconds);
        }
        if (auto e = s.find("events"); e != s.end()) read_events(r, *e, where, d);
        if (index_of(out.states, d.name) >= 0) r.error(where, "defined twice");
        out.states.push_back(std::move(d));
    }
}

void read_transitions(Reader& r, const json& list, AnimControllerDef& out) {
    if (!list.is_array()) return r.error("transitions", "expected a list");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& t = list[i];
        std::string where = "transitions[" + std::to_string(i) + "]";
        if (!r.object(t, where, {"from", "to", "conditions", "exitTime", "duration", "toSelf"})) continue;
        AnimTransitionDef d;
        std::string from, to;
        bool named = r.string(t, "from", where, from, true);
        // The call stands left of &&, so "to" is read, and a fault in it reported, even when
        // "from" has already failed.
        named = r.string(t, "to", where, to, true) && named;
        if (!named) continue;
        where += " (" + from + " -> " + to + ")";
        // "any" is tested before the state names and leaves d.from at -1. An unknown name ends as
        // -1 too, but its error gets the controller refused.
        if (from != "any" && (d.from = index_of(out.states, from)) < 0)
            r.error(where, "from: no state '" + from + "'" + nearest(from, out.states));
        if ((d.to = index_of(out.states, to)) < 0) r.error(where, "to: no state '" + to + "'" + nearest(to, out.states));
        if (auto c = t.find("conditions"); c != t.end()) {
            if (!c->is_array())
                r.error(where, "conditions: expected a list");
            else
                for (const json& cj : *c) {
                    if (!r.object(cj, where + ", condition", {"param", "equals"})) continue;
                    std::string param;
                    if (!r.string(cj, "param", where + ", condition", param, true)) continue;
                    AnimConditionDef cd;
                    cd.param = index_of(out.params, param);
                    // Leave before the -1 can be used as an index into out.params.
                    if (cd.param < 0) {
                        r.error(where, "condition: no parameter '" + param + "'" + nearest(param, out.params));
                        continue;
                    }
                    bool trigger = out.params[static_cast<std::size_t>(cd.param)].trigger;
                    if (trigger && cj.contains("equals"))
                        r.error(where, "condition on trigger '" + param + "': a trigger takes no \"equals\"");
                    else if (!trigger && !cj.contains("equals"))
                        r.error(where, "condition on bool '" + param + "': missing \"equals\"");
                    r.boolean(cj, "equals", where, cd.equals);
                    d.conditions.push_back(cd);
                }
        }
        // Presence counts, not the value: an exit time of 0 is a real one and satisfies the check
        // below for conditions or an exit time.
        if (t.contains("exitTime")) {
            d.has_exit_time = true;
            r.number(t, "exitTime", where, d.exit_time, 0, kMaxExitTime);
        }
        float duration = 0;  // blending is not drawn: the switch is instant
        r.number(t, "duration", where, duration, 0, kMaxStateSeconds);
        r.boolean(t, "toSelf", where, d.to_self);
        // With neither, update() would find nothing to hold the transition back and could take it
        // on the first step in the source state.
        if (d.conditions.empty() && !d.has_exit_time) r.error(where, "needs conditions or an exit time");
        out.transitions.push_back(std::move(d));
    }
    // update() takes the first transition that is met, so those in front have priority over the
    // ones of a single state. Within each group file order decides: A, any1, B, any2 becomes any1,
    // any2, A, B.
    std::stable_partition(out.transitions.begin(), out.transitions.end(),
                          [](const AnimTransitionDef& a) { return a.from < 0; });
}

}  // namespace

namespace {

// Both entry points end here. States must be read before the initial state and the transitions,
// and parameters before the transitions, because names are resolved against what is already in
// out. Errors gather in r and decide the result at the end; on false, out may hold half a
// controller and must be dropped.
bool read_controller(const JsonRead& read, const std::string& file, const std::string& name, AnimControllerDef& out,
                     Log& log) {
    out = AnimControllerDef{};
    if (!read.ok()) {
        log.error(read.error + " (animation controller '" + printable(name) + "')");
        return false;
    }
    const json& j = read.doc;
    Reader r(file, log);
    out.name = name;
    if (!r.object(j, "", {"parameters", "initial", "states", "transitions"})) return false;
    if (auto p = j.find("parameters"); p != j.end()) read_params(r, *p, out);
    if (auto s = j.find("states"); s != j.end())
        read_states(r, *s, out);
    else
        r.error("", "missing \"states\"");
    std::string initial;
    // Without an "initial" the index keeps its default 0, the first state. An unknown name leaves
    // -1 here, so a caller must not play a controller for which this function returned false.
    if (r.string(j, "initial", "", initial, false) && (out.initial_state = index_of(out.states, initial)) < 0)
        r.error("initial", "no state '" + initial + "'" + nearest(initial, out.states));
    if (auto t = j.find("transitions"); t != j.end()) read_transitions(r, *t, out);
    if (!r.ok()) log.error(file + ": animation controller '" + name + "' not used");
    return r.ok();
}

}  // namespace

// The name goes into the path as given; AnimSystem::controller() tests it with valid_name() before
// calling.
bool load_anim_controller(const std::string& data_dir, const std::string& name, AnimControllerDef& out, Log& log) {
    const std::string file = data_dir + "/animators/" + name + ".json";
    return read_controller(read_json_file(file), file, name, out, log);
}

bool parse_anim_controller(std::string_view text, const std::string& file, const std::string& name,
                           AnimControllerDef& out, Log& log) {
    return read_controller(parse_json(text, file), file, name, out, log);
}

}  // namespace ek
