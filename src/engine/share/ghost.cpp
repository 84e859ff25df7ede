#include "engine/share/ghost.h"

#include <algorithm>

#include "engine/ad_service/simulated_ads.h"
#include "engine/input/input_system.h"
#include "engine/render/draw_list.h"
#include "engine/render/sprites.h"
#include "engine/share/share_system.h"

namespace ek {

bool replay_in(World& world, const RunRecord& run, std::string& error) {
    WorldImpl& w = impl_of(world);
    auto settings = std::make_unique<MemorySettings>();
    for (const auto& [key, value] : run.settings) {
        if (const int* i = std::get_if<int>(&value)) settings->set_int(key, *i);
        else settings->set_float(key, std::get<float>(value));
    }
    world.set_settings(std::move(settings));
    w.random.seed(run.seed);
    SimulatedAds& ads = w.system<SimulatedAds>();
    AdsMode mode = AdsMode::ok;
    if (!parse_ads_mode(run.ads, mode)) {
        error = "the run's ad service '" + run.ads + "' is not one of " + join_names(ads_mode_names());
        return false;
    }
    ads.set_mode(mode);
    ads.set_latency(run.ads_latency);
    return w.system<InputSystem>().load_replay("the shared run", text_source(recording_text(run)), error);
}

std::string first_scene(World& world, const RunRecord& run) {
    if (!run.scene.empty()) return run.scene;
    const auto& order = world.build_order();
    return order.empty() ? std::string() : order.front();
}

bool Ghost::start(const std::string& data_dir, std::string& error) {
    WorldImpl& w = impl_of(world_);
    w.beside = true;
    w.data_dir = data_dir;
    w.log.set_echo(false);
    w.log.set_sink([](const LogLine& l) {
        if (l.level == LogLevel::error) std::fprintf(stderr, "emberkeep: the ghost's run: %s\n", l.text.c_str());
    });
    if (!replay_in(world_, run_, error)) return false;
    bool loaded = false;
    // Its program-wide values start as a new run's do, whatever the player's are by now.
    const Statics::Kept mine = Statics::all().keep();
    Statics::all().reset();
    const std::string scene = first_scene(world_, run_);
    loaded = !scene.empty() && world_.load_scene_now(scene);
    statics_ = Statics::all().keep();
    Statics::put_back(mine);
    if (!loaded) error = "the run's first scene '" + scene + "' does not load";
    return loaded;
}

void Ghost::keep_pace(float dt) {
    owed_ += std::clamp(static_cast<double>(dt), 0.0, 0.25);
    if (over()) return;
    as_ghost([&] {
        InputSystem& in = impl_of(world_).system<InputSystem>();
        // A long frame of the player's (a slow screen, a hiccup) is many of the ghost's:
        // the world takes a frame of at most 0.25 s, so the ghost's owed time is at most
        // that much more than its next frame.
        for (int n = 0; n < 256 && !over(); ++n) {
            const std::uint64_t next = world_.frame_count() + 1;
            if (in.advance_replay(next) == ReplayReader::Status::failed) {
                std::fprintf(stderr, "emberkeep: the ghost's run: %s\n", in.replay_error().c_str());
                run_.last_frame = world_.frame_count();  // it stops here
                break;
            }
            const float step = in.replay_frame_time(next).value_or(run_.dt);
            if (owed_ + 1e-9 < static_cast<double>(step)) break;
            owed_ -= static_cast<double>(step);
            world_.step_frame(step);
        }
        if (const int* score = RunViews::get().score) score_ = *score;
    });
}

void GhostView::draw(float) {
    DrawList& list = w_.system<DrawList>();
    const std::string& tag = RunViews::get().player_tag;
    if (!ghost_ || ghost_->over() || tag.empty() || !list.has_reader()) return;
    World& theirs = ghost_->world();
    if (theirs.scene_name() != w_.scene_name) return;
    SpriteSystem& sprites = w_.system<SpriteSystem>();
    auto each = [&](auto& self, Object& o) -> void {
        if (!o.active()) return;
        for (const auto& c : WorldImpl::components(o))
            if (c->enabled() && c->type().name == Sprite::type_name) sprites.submit_from(static_cast<Sprite&>(*c), tint);
        for (Object* child : WorldImpl::children_of(o)) self(self, *child);
    };
    for (Object& o : theirs.tagged(tag)) each(each, o);
}

}  // namespace ek
