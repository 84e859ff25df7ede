#pragma once
// What a world reached of its data as it ran, kept only where a test asks for it (a null
// WorldImpl::reached costs one test): the data files read, the scenes loaded, the
// templates copied into play, the sprites shown, the animator states entered and the
// sounds played. The suite holds that every one the game ships is reached by some test.
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ek {

enum class ReachKind { file, scene, template_, sprite, state, sound };
const char* reach_kind_name(ReachKind k);

class Reached {
public:
    // `data_dir`: the world's data folder, which tells the shipped data from a test's own.
    void add(const std::string& data_dir, ReachKind kind, std::string_view name) {
        key_.assign(data_dir).append(1, '\t').append(reach_kind_name(kind)).append(1, '\t').append(name);
        if (!seen_.count(key_)) seen_.insert(key_);
    }
    // A line each: DATA_DIR, kind and name between tabs.
    void write(std::ostream& out) const {
        for (const std::string& k : seen_) out << k << '\n';
    }
    bool empty() const { return seen_.empty(); }

private:
    std::unordered_set<std::string> seen_;
    std::string key_;  // kept for its capacity: a name seen before costs no allocation
};

inline const char* reach_kind_name(ReachKind k) {
    switch (k) {
    case ReachKind::file: return "file";
    case ReachKind::scene: return "scene";
    case ReachKind::template_: return "template";
    case ReachKind::sprite: return "sprite";
    case ReachKind::state: return "state";
    case ReachKind::sound: return "sound";
    }
    return "?";
}

}  // namespace ek
