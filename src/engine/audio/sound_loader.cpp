// data/sounds.json:
//
// {"rate": 22050,
//  "sounds": {"swing": [{"wave": "noise", "from": 5000, "to": 1200, "seconds": 0.15,
//                        "attack": 0.03, "release": 0.1, "volume": 0.25, "delay": 0}, ...]},
//  "tunes": {"keep": {"tempo": 88, "voices": [{"wave": "triangle", "volume": 0.15,
//                     "attack": 0.01, "release": 0.08, "notes": "E5/8 D5/8 C5/4 | ..."}]}},
//  "cues": {"activate": {"ExitDoor": "door"}, "destroy": {"Arrow": "arrow"}},
//  "music": {"Mainmenu": "keep"}}
//
// Waves: square (with "duty"), triangle, sine, noise. A layer's volumes, and a tune's
// voices, may add up to full scale at most, so nothing synthesised clips.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/sound_bank.h"
#include "engine/core/names.h"
#include "engine/data/field_reader.h"
#include "engine/data/json_read.h"
#include "platform/log.h"

namespace ek {

using nlohmann::json;

// The sound ends with whichever layer finishes last, so a delay counts towards its length: a layer
// of 0.15 s at once and one of 0.2 s delayed by 0.1 s last 0.3 s together. With no layers the
// result is 0. The loader checks this against the effect limit, and synthesise sizes its buffer
// from it.
float SoundDef::seconds() const {
    float s = 0;
    for (const SynthLayer& l : layers) s = std::max(s, l.delay + l.seconds);
    return s;
}

std::vector<std::string> SoundBank::sound_names() const {
    std::vector<std::string> names;
    for (const SoundDef& s : sounds) names.push_back(s.name);
    return names;
}

// The index returned is what the cues store, so it holds only while the order of the sounds stays
// as it is. A name that is not found gives -1, which read_cues turns into an error.
int SoundBank::sound(std::string_view name) const {
    for (std::size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i].name == name) return static_cast<int>(i);
    return -1;
}

int SoundBank::tune(std::string_view name) const {
    for (std::size_t i = 0; i < tunes.size(); ++i)
        if (tunes[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Spelled out as ASCII ranges so the result does not depend on the locale. The test for empty is
// needed because all_of is true for an empty string.
bool valid_name(std::string_view s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

class Reader : public FieldReader {
public:
    using FieldReader::FieldReader;

    // A sound, layer or voice with a key it does not know is left out, not half read.
    bool strict_object(const json& j, const std::string& where, std::initializer_list<const char*> keys) {
        // The count is compared as well as the result, so an error that object() reports while
        // still returning true also rejects the entry.
        const int before = errors();
        return object(j, where, keys) && errors() == before;
    }
    // Counts what a sound or tune adds to the samples made at start-up; false, with an
    // error, past the bank's limit.
    bool fits(const std::string& where, double seconds) {
        // Checks and adds in one step, so it must come after the other checks on an entry. A
        // refused entry adds nothing: a shorter one after it may still fit. Sounds are read before
        // tunes and draw on the same total first.
        if (total_ + seconds > kMaxBankSeconds) {
            error(where, "would bring the samples made at start-up to " + format_number(total_ + seconds) +
                             " s: the sounds hold " + format_number(kMaxBankSeconds) + " s at most");
            return false;
        }
        total_ += seconds;
        return true;
    }

    bool wave(const json& j, const std::string& where, Wave& out) {
        auto it = j.find("wave");
        if (it == j.end()) {
            error(where, "missing \"wave\"");
            return false;
        }
        static const std::pair<const char*, Wave> names[] = {
            {"square", Wave::square}, {"triangle", Wave::triangle}, {"sine", Wave::sine}, {"noise", Wave::noise}};
        // The type is tested first because get<std::string>() throws on any other kind of value; a
        // number or a list falls through to the error below. `out` is written only on a match.
        if (it->is_string())
            for (const auto& [n, w] : names)
                if (it->get<std::string>() == n) {
                    out = w;
                    return true;
                }
        error(where, "wave: expected \"square\", \"triangle\", \"sine\" or \"noise\", got " + json_excerpt(*it));
        return false;
    }
    // Attack and release: each long enough not to click, together within `length`.
    bool edges(const json& j, const std::string& where, float& attack, float& release, double length) {
        // Both numbers are read before `ok` is combined, so a bad attack does not hide a bad
        // release.
        bool ok = number(j, "attack", where, attack, kMinEdgeSeconds, kMaxEdgeSeconds);
        ok = number(j, "release", where, release, kMinEdgeSeconds, kMaxEdgeSeconds) && ok;
        // The small allowance absorbs rounding: 0.03 and 0.12, stored as floats, must still fit a
        // layer of 0.15 s. A `length` of 0 means the length is not known, and the comparison is
        // skipped.
        if (ok && length > 0 && static_cast<double>(attack) + static_cast<double>(release) > length + 1e-6) {
            error(where, "attack " + format_number(attack) + " s and release " + format_number(release) +
                             " s are longer than the " + format_number(length) + " s they shape");
            ok = false;
        }
        return ok;
    }
    // A missing duty is fine for every wave and leaves `out` as it was; a duty on anything but a
    // square wave is an error, even if its value is in range.
    bool duty(const json& j, const std::string& where, Wave w, float& out) {
        if (!j.contains("duty")) return true;
        if (w != Wave::square) {
            error(where, "duty: only a square wave has one");
            return false;
        }
        return number(j, "duty", where, out, 0.05, 0.95);
    }

private:
    double total_ = 0;
};

bool read_layer(Reader& r, const json& j, const std::string& where, int rate, SynthLayer& l) {
    if (!r.strict_object(j, where, {"wave", "from", "to", "seconds", "delay", "attack", "release", "volume", "duty"}))
        return false;
    // Here and below the call stands before `&& ok`, so every field is read and reported even
    // after an earlier one failed.
    bool ok = r.wave(j, where, l.wave);
    // A tone above half the sample rate cannot be played; noise may draw a value every sample.
    const double top = l.wave == Wave::noise ? rate : rate / 2.0;
    // At a rate of 22050 a tone may reach 11025 Hz and noise 22050. The lower bound of 20 also
    // keeps `from` above zero, which add_tone divides by.
    ok = r.number(j, "from", where, l.from, 20, top, true) && ok;
    // Set before "to" is read, so a layer without that key keeps one pitch: the glide's ratio to /
    // from is then 1.
    l.to = l.from;
    ok = r.number(j, "to", where, l.to, 20, top) && ok;
    ok = r.number(j, "seconds", where, l.seconds, 0.005, kMaxEffectSeconds, true) && ok;
    ok = r.number(j, "delay", where, l.delay, 0, kMaxEffectSeconds) && ok;
    ok = r.number(j, "volume", where, l.volume, 0, 1, true) && ok;
    ok = r.duty(j, where, l.wave, l.duty) && ok;
    // Once another field has failed, 0 is passed for the length, so the edges are not compared
    // with a duration that may not be the one written.
    ok = r.edges(j, where, l.attack, l.release, ok ? static_cast<double>(l.seconds) : 0) && ok;
    return ok;
}

void read_sounds(Reader& r, const json& j, int rate, SoundBank& out) {
    if (!j.is_object()) return r.error("sounds", "expected {\"name\": [layers]}, got " + json_excerpt(j));
    // A bad entry is reported and left out on its own; the sounds after it are still read.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string where = "sound '" + printable(it.key()) + "'";
        if (!valid_name(it.key())) {
            r.error(where, "a sound's name is letters, digits, '_' and '-'");
            continue;
        }
        if (!it->is_array() || it->empty() || it->size() > static_cast<std::size_t>(kMaxLayers)) {
            r.error(where,
                    "expected a list of 1 to " + std::to_string(kMaxLayers) + " layers, got " + json_excerpt(*it));
            continue;
        }
        SoundDef s;
        s.name = it.key();
        bool ok = true;
        float peak = 0;
        // Goes on past a bad layer so that one run reports the errors of them all. The layers of a
        // failed sound are gathered too, but `ok` stays false and the sound never reaches the
        // bank.
        for (std::size_t i = 0; i < it->size(); ++i) {
            SynthLayer l;
            ok = read_layer(r, (*it)[i], where + ", layers[" + std::to_string(i) + "]", rate, l) && ok;
            peak += l.volume;
            s.layers.push_back(l);
        }
        // The sum ignores delays: two layers at 0.6 are refused even if they never sound together.
        // The allowance is for float rounding in the sum.
        if (ok && peak > 1.0f + 1e-6f) {
            r.error(where, "its layers' volumes add up to " + format_number(peak) + ": more than full scale");
            ok = false;
        }
        // Needed besides the limits in read_layer, because delay and seconds may each reach the
        // maximum there and their sum could be twice that.
        if (ok && s.seconds() > kMaxEffectSeconds) {
            r.error(where, "lasts " + format_number(s.seconds()) + " s with its delays: an effect lasts " +
                               format_number(kMaxEffectSeconds) + " s at most");
            ok = false;
        }
        if (ok && r.fits(where, s.seconds())) out.sounds.push_back(std::move(s));
    }
}

bool read_voice(Reader& r, const json& j, const std::string& where, TuneVoice& v) {
    if (!r.strict_object(j, where, {"wave", "volume", "duty", "attack", "release", "notes"})) return false;
    bool ok = r.wave(j, where, v.wave);
    ok = r.number(j, "volume", where, v.volume, 0, 1, true) && ok;
    ok = r.duty(j, where, v.wave, v.duty) && ok;
    // A length of 0 skips the comparison with the notes, whose seconds depend on the tempo, which
    // is not known here. Synthesis copes with short notes: it cuts the attack to the time held and
    // lets the release ring on after it.
    ok = r.edges(j, where, v.attack, v.release, 0) && ok;
    auto n = j.find("notes");
    if (n == j.end()) {
        r.error(where, "missing \"notes\"");
        return false;
    }
    if (!n->is_string()) {
        r.error(where, "notes: expected a string of notes, got " + json_excerpt(*n));
        return false;
    }
    std::string why;
    if (!parse_notes(n->get<std::string>(), v.notes, v.beats, why)) {
        r.error(where, "notes: " + why);
        return false;
    }
    // A string of rests and bars parses without error: "r/4 | r/4" gives 2 beats and no notes.
    // Such a voice would be silent, so it is refused here.
    if (v.notes.empty()) {
        r.error(where, "notes: no notes");
        return false;
    }
    return ok;
}

void read_tunes(Reader& r, const json& j, SoundBank& out) {
    if (!j.is_object()) return r.error("tunes", "expected {\"name\": {tune}}, got " + json_excerpt(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string where = "tune '" + printable(it.key()) + "'";
        if (!valid_name(it.key())) {
            r.error(where, "a tune's name is letters, digits, '_' and '-'");
            continue;
        }
        const json& tj = *it;
        if (!r.strict_object(tj, where, {"tempo", "voices"})) continue;
        TuneDef t;
        t.name = it.key();
        // A bad tempo does not stop the reading, so errors in the voices are reported along with
        // it.
        bool ok = r.number(tj, "tempo", where, t.tempo, 30, 300, true);
        auto vs = tj.find("voices");
        if (vs == tj.end() || !vs->is_array() || vs->empty() || vs->size() > static_cast<std::size_t>(kMaxLayers)) {
            r.error(where, "voices: expected a list of 1 to " + std::to_string(kMaxLayers) + " voices");
            continue;
        }
        float peak = 0;
        for (std::size_t i = 0; i < vs->size(); ++i) {
            TuneVoice v;
            ok = read_voice(r, (*vs)[i], where + ", voices[" + std::to_string(i) + "]", v) && ok;
            peak += v.volume;
            t.voices.push_back(std::move(v));
        }
        // The checks below compare voices with each other and use the tempo, so they run only when
        // every part was read well. voices[0] exists because an empty list was refused above.
        if (!ok) continue;
        // The first voice sets the length of the loop. Synthesis wraps every voice round at this
        // one length, so a longer voice would play its end over its own beginning.
        t.beats = t.voices[0].beats;
        for (std::size_t i = 1; i < t.voices.size(); ++i)
            if (std::abs(t.voices[i].beats - t.beats) > 1e-9) {
                r.error(where, "voices[" + std::to_string(i) + "] lasts " + format_number(t.voices[i].beats) +
                                   " beats and voices[0] " + format_number(t.beats) +
                                   ": the voices of a loop last alike");
                ok = false;
            }
        if (peak > 1.0f + 1e-6f) {
            r.error(where, "its voices' volumes add up to " + format_number(peak) + ": more than full scale");
            ok = false;
        }
        if (ok && t.seconds() > kMaxTuneSeconds) {
            r.error(where, "lasts " + format_number(t.seconds()) + " s: a tune lasts " +
                               format_number(kMaxTuneSeconds) + " s at most");
            ok = false;
        }
        if (ok) {
            // Each note is made whole, its fade included: long fades on many notes are a lot of work.
            double ringing = 0;
            // A note counts its held time plus the full release: a quarter note at tempo 120 with
            // a release of 0.1 s adds 0.5 + 0.1 = 0.6 s. The total is held against kMaxLayers
            // times the tune's length.
            for (const TuneVoice& v : t.voices)
                for (const NoteDef& n : v.notes)
                    ringing += n.length * 60.0 / static_cast<double>(t.tempo) + static_cast<double>(v.release);
            if (ringing > kMaxLayers * t.seconds()) {
                r.error(where, "its notes ring for " + format_number(ringing) + " s in all: more than " +
                                   std::to_string(kMaxLayers) + " at once all through the tune");
                ok = false;
            }
        }
        if (ok && r.fits(where, t.seconds())) out.tunes.push_back(std::move(t));
    }
}

// Looks names up in out.sounds, so it must run after read_sounds. A sound refused there counts as
// unknown here, and its cues are reported as well.
void read_cues(Reader& r, const json& j, SoundBank& out) {
    static const std::pair<const char*, CueEvent> events[] = {{"instantiate", CueEvent::instantiate},
                                                              {"destroy", CueEvent::destroy},
                                                              {"activate", CueEvent::activate},
                                                              {"deactivate", CueEvent::deactivate}};
    if (!j.is_object()) return r.error("cues", "expected {\"event\": {\"object\": \"sound\"}}, got " + json_excerpt(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto* e =
            std::find_if(std::begin(events), std::end(events), [&](const auto& p) { return it.key() == p.first; });
        if (e == std::end(events)) {
            r.error("cues", "unknown event '" + printable(it.key()) +
                                "': expected instantiate, destroy, activate or deactivate");
            continue;
        }
        if (!it->is_object()) {
            r.error("cues, " + it.key(), "expected {\"object\": \"sound\"}, got " + json_excerpt(*it));
            continue;
        }
        for (auto c = it->begin(); c != it->end(); ++c) {
            const std::string where = "cues, " + it.key() + " '" + printable(c.key()) + "'";
            // A value that is not a string becomes -1 too, so it shares the error for an unknown
            // name, but without a suggested spelling.
            int s = c->is_string() ? out.sound(c->get<std::string>()) : -1;
            if (s < 0)
                r.error(where, "no sound " + json_excerpt(*c) +
                                   (c->is_string() ? did_you_mean(c->get<std::string>(), out.sound_names()) : std::string()));
            else
                out.cues[static_cast<int>(e->second)].emplace(c.key(), s);
        }
    }
}

// Resolves names against out.tunes, so read_tunes must have run. As with cues, a scene whose tune
// was refused gets its own error and no entry.
void read_music(Reader& r, const json& j, SoundBank& out) {
    if (!j.is_object()) return r.error("music", "expected {\"scene\": \"tune\"}, got " + json_excerpt(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        int t = it->is_string() ? out.tune(it->get<std::string>()) : -1;
        if (t < 0) {
            std::vector<std::string> tunes;
            for (const TuneDef& d : out.tunes) tunes.push_back(d.name);
            r.error("music, scene '" + printable(it.key()) + "'",
                    "no tune " + json_excerpt(*it) +
                        (it->is_string() ? did_you_mean(it->get<std::string>(), tunes) : std::string()));
        }
        else
            out.music.emplace(it.key(), t);
    }
}

// Both loaders end here. `out` is reset first, so a failed read leaves a default bank and not the
// previous one. False means the document could not be read or its top level was refused; true may
// still come with errors in the log and entries left out.
bool read_bank(const JsonRead& read, const std::string& file, SoundBank& out, Log& log) {
    out = SoundBank{};
    if (!read.ok()) {
        log.error(read.error + " (no sounds)");
        return false;
    }
    const json& j = read.doc;
    Reader r(file, log);
    if (!r.object(j, "", {"rate", "sounds", "tunes", "cues", "music"})) return false;
    // Starts from the bank's default, which stays when the key is missing or refused. The value is
    // read as a float and cut to a whole number: 22050.7 becomes 22050.
    float rate = static_cast<float>(out.rate);
    if (r.number(j, "rate", "", rate, kMinSampleRate, kMaxSampleRate)) out.rate = static_cast<int>(rate);
    // The order matters: the rate bounds the frequencies of the sounds, cues refer to sounds by
    // index, and music refers to tunes the same way.
    if (auto s = j.find("sounds"); s != j.end()) read_sounds(r, *s, out.rate, out);
    if (auto t = j.find("tunes"); t != j.end()) read_tunes(r, *t, out);
    if (auto c = j.find("cues"); c != j.end()) read_cues(r, *c, out);
    if (auto m = j.find("music"); m != j.end()) read_music(r, *m, out);
    return true;
}

}  // namespace

// Reads notes one after another, each starting where the last ended: "E5/8 D5/8 C5/4" starts them
// at beats 0, 0.5 and 1 and lasts 2. On failure `error` names the note, and `out` and `beats` hold
// what was read before it.
bool parse_notes(std::string_view text, std::vector<NoteDef>& out, double& beats, std::string& error) {
    out.clear();
    beats = 0;
    std::size_t i = 0;
    int token = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        if (i >= text.size()) break;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
        const std::string_view t = text.substr(i, end - i);
        i = end;
        // A bar takes no time and is not counted in the note numbers of errors. It must stand
        // between spaces: "C4|" is one token and fails as unexpected text.
        if (t == "|") continue;
        ++token;
        auto bad = [&](const char* why) {
            error = "note " + std::to_string(token) + " '" + printable(t) + "': " + why;
            return false;
        };
        std::size_t p = 0;
        float frequency = 0;
        if (t[0] == 'r') {
            p = 1;
        } else {
            static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
            if (t[0] < 'A' || t[0] > 'G') return bad("expected a note A to G, or r for a rest");
            // Semitones count up from C because octave numbers change at C, not at A.
            int semitone = semis[t[0] - 'A'];
            p = 1;
            // A flat may take the count below zero, which still works out: Cb4 gives 12 * 5 - 1 =
            // 59, the same pitch as B3.
            if (p < t.size() && (t[p] == '#' || t[p] == 'b')) semitone += t[p++] == '#' ? 1 : -1;
            if (p >= t.size() || t[p] < '0' || t[p] > '8') return bad("expected an octave from 0 to 8");
            const int octave = t[p++] - '0';
            // A4 gives 12 * 5 + 9 = 69, so exactly 440 Hz; C5 gives 72, three semitones higher,
            // about 523.25 Hz.
            const int midi = 12 * (octave + 1) + semitone;
            frequency = static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
        }
        // Lengths are in beats and a quarter note is one beat, which is also what a note without a
        // length gets.
        double length = 1;
        if (p < t.size() && t[p] == '/') {
            // All the digits are taken before the lookup, so "/16" is not mistaken for "/1" with
            // text left over. A bare "/" leaves nothing to match and is an error.
            std::size_t q = ++p;
            while (p < t.size() && t[p] >= '0' && t[p] <= '9') ++p;
            const std::string_view digits = t.substr(q, p - q);
            static const std::pair<std::string_view, double> lengths[] = {{"1", 4},   {"2", 2},     {"4", 1},
                                                                          {"8", 0.5}, {"16", 0.25}, {"32", 0.125}};
            const auto* l =
                std::find_if(std::begin(lengths), std::end(lengths), [&](const auto& e) { return e.first == digits; });
            if (l == std::end(lengths)) return bad("expected a length of /1, /2, /4, /8, /16 or /32");
            length = l->second;
        }
        // Works with or without a written length: "E5/8." lasts 0.75 beats and "E5." 1.5. A second
        // dot is left over and fails the check below.
        if (p < t.size() && t[p] == '.') {
            length *= 1.5;
            ++p;
        }
        if (p != t.size()) return bad("unexpected text after the length");
        // A rest kept its frequency of 0, so it stores no note and only moves the beat on.
        if (frequency > 0) out.push_back({frequency, beats, length});
        beats += length;
        // Stops during parsing, before the tune's length can be checked. Rests do not count
        // towards it.
        if (out.size() > 10000) return bad("too many notes for a tune");
    }
    return true;
}

bool load_sound_bank(const std::string& data_dir, SoundBank& out, Log& log) {
    const std::string file = data_dir + "/sounds.json";
    return read_bank(read_json_file(file), file, out, log);
}

bool parse_sound_bank(std::string_view text, const std::string& file, SoundBank& out, Log& log) {
    return read_bank(parse_json(text, file), file, out, log);
}

}  // namespace ek
