#pragma once
// Behaviours that write down what the engine does to them, for the core tests.
#include <string>
#include <vector>

#include "platform/world.h"

namespace ek::test {

inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Notes every callback as "name.callback"; can make, destroy and fault on request.
class Probe : public Behaviour {
public:
    std::string label = "p";
    Ref<Object> other;    // any object
    Ref<Probe> peer;      // another probe
    std::vector<Ref<Object>> others;
    int value = 0;
    bool spawn_in_frame = false;  // instantiate `other` in the first on_frame
    bool destroy_self_in_frame = false;
    bool fault_in_frame = false;  // use a null ref in on_frame
    int fault_through = 0;        // in on_frame, use 1: the field `other`, 2: others[1]

    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_disable() override { note("disable"); }
    void on_start() override { note("start"); }
    void on_frame() override {
        note("frame");
        if (fault_in_frame) {
            Ref<Object> none;
            none->set_active(false);
        }
        if (fault_through == 1) other->set_active(false);
        if (fault_through == 2) others.at(1)->set_active(false);
        if (spawn_in_frame) {
            spawn_in_frame = false;
            world().instantiate(*other, {1, 2});
        }
        if (destroy_self_in_frame) {
            destroy_self_in_frame = false;
            world().destroy(object());
            note("after-destroy");
        }
    }
    void on_late_step() override { note("late"); }
    void on_destroy() override { note("destroy"); }
    void Ping() { note("ping"); }

    void note(const std::string& what) { journal().push_back(label + "." + what); }

    EK_TYPE(Probe) {
        d.field("label", &Probe::label)
            .field("other", &Probe::other)
            .field("peer", &Probe::peer)
            .field("others", &Probe::others)
            .field("value", &Probe::value)
            .field("spawnInFrame", &Probe::spawn_in_frame)
            .field("destroySelfInFrame", &Probe::destroy_self_in_frame)
            .field("faultInFrame", &Probe::fault_in_frame)
            .method("Ping", &Probe::Ping);
    }
};

inline void register_probe() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry::types().add<Probe>();
}

}  // namespace ek::test
