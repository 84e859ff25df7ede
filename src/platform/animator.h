#pragma once
// Animation controllers: a state machine from data/animators/NAME.json that plays sprite
// frames on the sibling Sprite, switched by bool and trigger parameters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace ek {

struct AnimControllerDef;

class AnimController : public Component {
    EK_TYPE(AnimController);
public:
    std::string controller;  // a file of data/animators, by name

    // Parameters. Written values take effect at the controller's next update, in the
    // animation phase of the frame. An unknown name is logged once.
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;
    // Stays set until a transition that waits on it fires (and consumes it) or it is reset.
    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool get_trigger(std::string_view name) const;

    // The state playing on layer 0 (the only layer): "" and 0 while idle.
    const std::string& current_state_name() const;
    float current_state_length() const;
    float current_state_time() const { return static_cast<float>(time_); }  // seconds since it was entered
    int current_frame() const { return frame_; }
    // A controller was loaded and is running.
    bool ready() const;

    void on_enable() override;
    void on_disable() override;

private:
    template <class>
    friend struct EnginePart;
    // Loads the controller on first use, or again after `controller` changed; false: idle.
    bool ensure();
    int param_index(std::string_view name, bool trigger);
    void restart();
    void enter(int state);
    void update(float dt);
    void show_frame();
    void fire_events(double from, double to, bool include_from);
    // Binds each state's events to the first behaviour on this object with the method;
    // unknown methods go to `ctx` (data loading) or to the log.
    void bind_events(BindContext* ctx);
    static void bind_loaded(Component& c, BindContext& ctx);

    const AnimControllerDef* def_ = nullptr;
    std::string bound_;  // the controller name def_ was looked up for
    bool looked_up_ = false;
    std::vector<std::uint8_t> params_;
    int state_ = -1;
    double time_ = 0;  // not wrapped: exit times count what has played
    bool fresh_ = false;  // entered since the last update: events at 0 are due
    int frame_ = -1;
    const std::string* shown_ = nullptr;  // the sprite name last given to the Sprite
    // Per state, per event: the bound method. Copies of a template carry the binding.
    std::vector<std::vector<Call>> events_;
    std::string events_for_;  // the controller the events were bound for
    std::size_t slot_ = static_cast<std::size_t>(-1);  // place in the system's list
};

}  // namespace ek
