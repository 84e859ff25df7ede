#pragma once
// A loaded animation controller, shared by every AnimController of a world that names it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

class Log;

// What a controller file may ask for; a value outside these is a data error.
inline constexpr float kMaxFrameRate = 1000;        // frames per second
inline constexpr float kMaxStateSeconds = 3600;     // state lengths, event times, transition durations
inline constexpr float kMinLoopSeconds = 0.001f;    // a state length other than 0
inline constexpr float kMaxExitTime = 1000;         // in lengths of the source state
inline constexpr std::size_t kMaxStateEvents = 256;  // a playing state looks through its events every frame

struct AnimParamDef {
    std::string name;
    bool trigger = false;
    bool initial = false;
};

struct AnimEventDef {
    float time = 0;  // seconds into the state
    std::string method;  // a behaviour's method on the object, or
    std::string sound;   // an effect of data/sounds.json
};

struct AnimStateDef {
    std::string name;
    std::vector<std::string> frames;  // sprite names
    float frame_rate = 12;
    bool loop = true;
    float length = 0;  // seconds: given, else frames / frame rate
    std::vector<AnimEventDef> events;  // by time
};

struct AnimConditionDef {
    int param = 0;
    bool equals = true;  // bools; a trigger condition only needs it set
};

struct AnimTransitionDef {
    int from = -1;  // -1: from any state
    int to = 0;
    std::vector<AnimConditionDef> conditions;
    bool has_exit_time = false;
    float exit_time = 0;  // fraction of the source state's length
    bool to_self = false;  // from any state: may restart the state already playing
};

struct AnimControllerDef {
    std::string name;
    std::vector<AnimParamDef> params;
    std::vector<AnimStateDef> states;
    std::vector<AnimTransitionDef> transitions;  // from any state first, then in file order
    int initial_state = 0;
};

// The frame a state shows `time` seconds after it was entered: safe for any frame rate
// and time, finite or not (the loader refuses such values, code may not).
int anim_frame_index(const AnimStateDef& s, double time);

// Reads data_dir/animators/NAME.json. Errors go to the log, naming the file and the entry;
// returns false (and nothing usable) when the controller cannot run.
bool load_anim_controller(const std::string& data_dir, const std::string& name, AnimControllerDef& out, Log& log);
// The same from text in memory; `file` names it in errors.
bool parse_anim_controller(std::string_view text, const std::string& file, const std::string& name,
                           AnimControllerDef& out, Log& log);

}  // namespace ek
