/*
 * Plays a controller definition on one object. ensure() ties the component to the shared
 * definition of its name and restarts it; after that update() adds the time step, fires the events
 * passed, shows the frame and takes at most one transition, which goes through enter(). Parameters
 * set from outside wait in params_ until update() tests them. params_ and events_ run parallel to
 * the lists of the definition, so both must be filled again when it changes.
 */
#include "platform/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/anim_system.h"
#include "engine/audio/audio_system.h"
#include "engine/core/names.h"
#include "engine/core/world_impl.h"
#include "engine/data/name_check.h"
#include "platform/graphics.h"
#include "platform/world.h"

namespace ek {

namespace {
AnimSystem& anim_system(const Component& c) { return impl_of(c.world()).system<AnimSystem>(); }
const std::string kNone;

}  // namespace

bool AnimController::ensure() {
    // The quick way out on most calls. A failed lookup is remembered as well: def_ stays null
    // until the name changes or replace() clears looked_up_.
    if (looked_up_ && bound_ == controller) return def_ != nullptr;
    looked_up_ = true;
    bound_ = controller;
    // No controller yet is not an error: code may add the component, then name one.
    def_ = controller.empty() ? nullptr : anim_system(*this).controller(controller);
    if (def_ && events_for_ != controller) bind_events(nullptr);  // made in code, not loaded
    restart();
    return def_ != nullptr;
}

void AnimController::restart() {
    params_.clear();
    state_ = -1;
    time_ = 0;
    frame_ = -1;
    shown_ = nullptr;
    if (!def_) return;
    // One slot per parameter, triggers too, keeps the positions equal to those in def_->params. A
    // trigger starts unset whatever its default says: Walking with default true and a trigger
    // Attack give 1, 0.
    for (const AnimParamDef& p : def_->params) params_.push_back(p.trigger ? 0 : p.initial);
    enter(def_->initial_state);
}

void AnimController::on_enable() {
    anim_system(*this).add(*this);
    // Both ways begin again in the initial state, as ensure() restarts after a lookup. Parameters
    // set before the component was switched off are lost.
    if (looked_up_ && bound_ == controller) restart();
    else ensure();
}

void AnimController::on_disable() {
    if (auto* s = impl_of(world()).find_system<AnimSystem>()) s->remove(*this);
}

bool AnimController::ready() const { return def_ != nullptr && state_ >= 0; }

// Calls ensure() first, so a parameter can be set right after a controller was named, before any
// update. Returns -1 for an unknown name or one of the other kind, and callers must then leave
// params_ alone.
int AnimController::param_index(std::string_view name, bool trigger) {
    if (!ensure()) return -1;  // the controller's own error is logged already
    for (std::size_t i = 0; i < def_->params.size(); ++i) {
        const AnimParamDef& p = def_->params[i];
        if (p.name != name) continue;
        if (p.trigger == trigger) return static_cast<int>(i);
        break;
    }
    std::string key = def_->name + ":" + std::string(name) + (trigger ? ":trigger" : ":bool");
    if (anim_system(*this).first_report(key)) {
        std::vector<std::string> kind;
        for (const AnimParamDef& p : def_->params)
            if (p.trigger == trigger) kind.push_back(p.name);
        world().log().error("AnimController on '" + object().path() + "': controller '" + def_->name + "' has no " +
                            (trigger ? "trigger" : "bool") + " parameter '" + std::string(name) + "'" +
                            did_you_mean(name, kind));
    }
    return -1;
}

void AnimController::set_bool(std::string_view name, bool value) {
    if (int i = param_index(name, false); i >= 0) params_[static_cast<std::size_t>(i)] = value;
}

bool AnimController::get_bool(std::string_view name) const {
    // The const is cast away because this question may be the first use and bind the controller,
    // which changes members.
    int i = const_cast<AnimController*>(this)->param_index(name, false);
    return i >= 0 && params_[static_cast<std::size_t>(i)] != 0;
}

void AnimController::set_trigger(std::string_view name) {
    if (int i = param_index(name, true); i >= 0) params_[static_cast<std::size_t>(i)] = 1;
}

void AnimController::reset_trigger(std::string_view name) {
    if (int i = param_index(name, true); i >= 0) params_[static_cast<std::size_t>(i)] = 0;
}

bool AnimController::get_trigger(std::string_view name) const {
    int i = const_cast<AnimController*>(this)->param_index(name, true);
    return i >= 0 && params_[static_cast<std::size_t>(i)] != 0;
}

const std::string& AnimController::current_state_name() const {
    return def_ && state_ >= 0 ? def_->states[static_cast<std::size_t>(state_)].name : kNone;
}

float AnimController::current_state_length() const {
    return def_ && state_ >= 0 ? def_->states[static_cast<std::size_t>(state_)].length : 0.0f;
}

// Needs def_ and a valid state. Time starts at 0, so what the last step ran past the exit is
// dropped. A frame_ of -1 makes show_frame() look again, and fresh_ lets the next update() include
// events at time 0, which its window would otherwise leave out.
void AnimController::enter(int state) {
    state_ = state;
    if (WorldImpl& w = impl_of(world()); w.reached)
        w.reach(ReachKind::state, def_->name + "/" + def_->states[static_cast<std::size_t>(state)].name);
    time_ = 0;
    frame_ = -1;
    fresh_ = true;
    show_frame();
}

void AnimController::update(float dt) {
    if (state_ < 0 || dt <= 0) return;  // paused game time holds the controller still
    const double before = time_;
    time_ += static_cast<double>(dt);
    // fresh_ is cleared before the events run, so that a state entered by one of them can set it
    // again.
    fire_events(before, time_, std::exchange(fresh_, false));
    if (!active_and_enabled() || state_ < 0) return;  // an event switched it off
    show_frame();

    const AnimStateDef& s = def_->states[static_cast<std::size_t>(state_)];
    // time_ counts from entry and does not wrap, so an exit time of 2 on a looping state of 0.5 s
    // waits for 1 s, two passes.
    for (const AnimTransitionDef& t : def_->transitions) {
        // A transition from any state is passed over while its target is playing, unless to_self
        // is set; otherwise a bool that stays true would restart the target on each update.
        if (t.from >= 0 ? t.from != state_ : (t.to == state_ && !t.to_self)) continue;
        // A little slack so that an exit time of 1 is met on the frame the length is reached.
        if (t.has_exit_time && time_ + 1e-5 < static_cast<double>(t.exit_time * s.length)) continue;
        bool met = true;
        for (const AnimConditionDef& c : t.conditions) {
            bool v = params_[static_cast<std::size_t>(c.param)] != 0;
            if (def_->params[static_cast<std::size_t>(c.param)].trigger ? !v : v != c.equals) {
                met = false;
                break;
            }
        }
        if (!met) continue;
        // Uses up only the triggers of the transition taken; others stay set for later updates.
        for (const AnimConditionDef& c : t.conditions)
            if (def_->params[static_cast<std::size_t>(c.param)].trigger) params_[static_cast<std::size_t>(c.param)] = 0;
        enter(t.to);
        return;  // one transition per update
    }
}

// Time times rate, rounded down, with 1e-6 added so that a product just short of a whole number
// counts as reached. In a loop of 1 s at 8 frames per second, time 1.3 wraps to 0.3, gives 2.4 and
// so frame 2, if there are that many.
int anim_frame_index(const AnimStateDef& s, double time) {
    const int n = static_cast<int>(s.frames.size());
    if (n == 0 || !(s.frame_rate > 0)) return 0;
    double t = time;
    if (s.loop && s.length > 0) t = std::fmod(t, static_cast<double>(s.length));
    // In doubles throughout: with a huge rate the product is huge or infinite, and no
    // integer type holds it. fmod of a finite double by n is exact and below n.
    double k = std::floor(t * static_cast<double>(s.frame_rate) + 1e-6);
    if (!(k >= 0)) return 0;  // NaN from a corrupt time, or a negative time
    if (k < n) return static_cast<int>(k);
    if (!s.loop) return n - 1;
    if (!std::isfinite(k)) return 0;
    // A loop longer than its frames repeats them: 4 frames at 8 per second in a 1 s state give k =
    // 6 at 0.75 s, so frame 2.
    return std::clamp(static_cast<int>(std::fmod(k, static_cast<double>(n))), 0, n - 1);
}

void AnimController::show_frame() {
    const AnimStateDef& s = def_->states[static_cast<std::size_t>(state_)];
    if (s.frames.empty()) return;
    const int f = anim_frame_index(s, time_);
    if (f == frame_) return;
    frame_ = f;
    const std::string& name = s.frames[static_cast<std::size_t>(f)];
    // Compares addresses, not text. enter() resets frame_ but not shown_, so a state restarted on
    // the same frame does not set the sprite again.
    if (&name == shown_) return;
    shown_ = &name;
    Sprite* sprite = component_of<Sprite>(object());
    if (!sprite) return;
    // The key is the one check_frames() uses, so a sprite reported at loading is not logged twice.
    if (!textures(world()).sprite(name) && anim_system(*this).first_report("sprite:" + name))
        world().log().error("AnimController on '" + object().path() + "': state '" + s.name + "' of controller '" +
                            def_->name + "': no sprite '" + name + "'");
    sprite->set_sprite(name);
}

// The window is open at from and closed at to, so an event on the border of two updates fires
// once. In a 1 s loop a step from 0.9 to 1.3 touches passes 0 and 1, and an event at 0.25 is due
// at 1.25, in pass 1.
void AnimController::fire_events(double from, double to, bool include_from) {
    const int state = state_;
    const AnimStateDef& s = def_->states[static_cast<std::size_t>(state)];
    if (s.events.empty()) return;
    auto due = [&](double at) { return (at > from || (include_from && at >= from)) && at <= to; };
    const double len = static_cast<double>(s.length);
    double first = 0, last = 0;  // loop passes the window touches
    if (s.loop && len > 0) {
        first = std::floor(from / len);
        last = std::min(std::floor(to / len), first + 8);  // a huge step does not replay a tiny loop forever
    }
    const std::vector<Call>* bound = static_cast<std::size_t>(state) < events_.size() ? &events_[static_cast<std::size_t>(state)] : nullptr;
    WorldImpl& w = impl_of(world());
    // Counted in whole passes: far into a tiny loop, k + 1 == k in doubles.
    const double span = last - first;
    // At most 8 passes after the first: 3 s from the start of a 0.25 s loop reach pass 12, and
    // passes 9 to 12 are dropped. A span that is NaN gives 0.
    const int passes = span >= 8 ? 8 : (span >= 1 ? static_cast<int>(span) : 0);
    for (int pass = 0; pass <= passes; ++pass) {
        const double k = first + pass;
        for (std::size_t i = 0; i < s.events.size(); ++i) {
            const AnimEventDef& e = s.events[i];
            // Past the wrap such an event could come due only when one step spans several passes,
            // so it is left out altogether. A state that does not loop still reaches events after
            // its length, as its time runs on.
            if (s.loop && len > 0 && static_cast<double>(e.time) > len) continue;
            if (!due(k * len + static_cast<double>(e.time))) continue;
            if (!e.sound.empty()) {  // checked when bound; an unknown one plays nothing
                AudioSystem& audio = w.system<AudioSystem>();
                audio.play(audio.bank().sound(e.sound));
                continue;
            }
            if (!bound || i >= bound->size() || !(*bound)[i]) continue;  // reported when it was bound
            const Call& call = (*bound)[i];
            Component* target = call.target.get();
            if (target && !target->enabled()) continue;
            w.guarded(target ? *target : static_cast<Component&>(*this), "animation event", [&] { call(); });
            // s, bound and the window belong to the state this call began with, so stop once a
            // handler has left it.
            if (!active_and_enabled() || state_ != state) return;
        }
    }
}

// Fills events_ with one list per state and one Call per event. Faults go to ctx when there is
// one, else to the log. The controller is looked up here again, so this does not depend on def_
// being set.
void AnimController::bind_events(BindContext* ctx) {
    events_.clear();
    events_for_ = controller;
    const AnimControllerDef* def = controller.empty() ? nullptr : anim_system(*this).controller(controller);
    if (!def) {
        // A name of no file is told where the data names it; a file with faults, here.
        if (ctx && !controller.empty() && name_fault(impl_of(world()), NameKind::controller, controller).empty())
            ctx->error(*this, "controller", "no usable controller '" + controller + "'");
        return;
    }
    events_.resize(def->states.size());
    for (std::size_t s = 0; s < def->states.size(); ++s) {
        const AnimStateDef& state = def->states[s];
        for (const AnimEventDef& e : state.events) {
            Call call;
            if (!e.sound.empty()) {
                if (impl_of(world()).system<AudioSystem>().bank().sound(e.sound) < 0) {
                    char at[32];
                    std::snprintf(at, sizeof at, "%g", static_cast<double>(e.time));
                    std::string what = "animators/" + def->name + ".json, state '" + state.name + "', the event at " + at +
                                       " s: no sound '" + e.sound + "' in sounds.json" +
                                       did_you_mean(e.sound, known_names(impl_of(world()), NameKind::sound));
                    if (ctx) ctx->error(*this, "controller", what);
                    else impl_of(world()).log.error("AnimController on '" + object().path() + "': " + what);
                }
                events_[s].push_back(std::move(call));  // keeps the events' places
                continue;
            }
            // The first behaviour in component order that has the method gets the event; later
            // ones with the same method do not.
            for (const auto& c : WorldImpl::components(object())) {
                if (!c->type().is_behaviour) continue;
                if (const MethodInfo* m = c->type().method(e.method)) {
                    call = Call{Ref<Component>(c.get()), m};
                    break;
                }
            }
            if (!call) {
                std::string what = "controller '" + def->name + "', state '" + state.name + "': no behaviour on the object has a method '" +
                                   e.method + "' for the event at " + std::to_string(e.time) + " s";
                if (ctx) ctx->error(*this, "controller", what);
                else impl_of(world()).log.error("AnimController on '" + object().path() + "': " + what);
            }
            // Pushed even when no method was found, because fire_events() finds a call by the
            // position of its event.
            events_[s].push_back(std::move(call));
        }
    }
}

// The cast holds because describe() registers this function for AnimController itself.
void AnimController::bind_loaded(Component& c, BindContext& ctx) { static_cast<AnimController&>(c).bind_events(&ctx); }

void AnimController::describe(Describe<AnimController>& d) {
    d.about(
         "Plays an animation controller of data/animators on its object's Sprite, driven by the parameters the "
         "behaviours set")
        .field("controller", &AnimController::controller)
        .names(NameKind::controller)
        .help("the controller, by its file's name in data/animators (\"knight\")")
        .state("events", &AnimController::events_)
        .state("eventsFor", &AnimController::events_for_)
        .bind(&AnimController::bind_loaded);
}

}  // namespace ek
