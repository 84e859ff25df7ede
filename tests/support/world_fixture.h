#pragma once
// A world for tests: engine and game types registered, data read from tests/data unless a
// test says otherwise, the host's font handed to it as the runner hands it, the log kept
// quiet (tests read it from the ring).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "engine/host/host.h"
#include "engine/render/draw_list.h"
#include "game/register.h"
#include "platform/describe.h"
#include "platform/log.h"
#include "platform/world.h"
#include "support/reach.h"

namespace ek::test {

inline std::string source_dir() { return EK_SOURCE_DIR; }
inline std::string test_data_dir() { return source_dir() + "/tests/data"; }

// The font the runner hands a world (the host's), looked up once for all the tests.
inline const std::string& host_font() {
    static const std::string file = host::font_file();
    return file;
}

inline void register_all_types() {
    static bool done = false;
    if (done) return;
    done = true;
    register_engine_types();
    register_game_types();
}

// Puts the plain values that scene data may set (numbers, flags, texts) back to those of
// a newly made component of its type: for a test of a behaviour's own rules at its
// defaults, on a level whose data tunes them.
inline void use_defaults(Component& c) {
    const TypeInfo& t = c.type();
    const std::unique_ptr<Component> fresh = t.make();
    for (const FieldInfo& f : t.fields) {
        if (!f.settable) continue;
        void* to = f.access(c);
        void* from = f.access(*fresh);
        switch (f.type->kind) {
        case FieldKind::bool_: *static_cast<bool*>(to) = *static_cast<bool*>(from); break;
        case FieldKind::int_: *static_cast<int*>(to) = *static_cast<int*>(from); break;
        case FieldKind::float_: *static_cast<float*>(to) = *static_cast<float*>(from); break;
        case FieldKind::double_: *static_cast<double*>(to) = *static_cast<double*>(from); break;
        case FieldKind::string: *static_cast<std::string*>(to) = *static_cast<std::string*>(from); break;
        default: break;  // refs, lists and the rest keep what the scene gave them
        }
    }
}

// Steps a world with a fixed frame time.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() {
        register_all_types();
        Statics::all().reset();  // the game's program-wide values, as at start-up
        world.set_data_dir(test_data_dir());
        impl_of(world).font_file = host_font();
        world.log().set_echo(false);
        world.random().seed(7);
        impl_of(world).reached = &suite_reach();
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world.step_frame(dt);
    }
    bool load(const std::string& scene) { return world.load_scene_now(scene); }
    // The draw list as a renderer reads it: the frames from the first call on fill it (a
    // world that nothing draws builds none).
    DrawList& drawn() {
        DrawList& dl = impl_of(world).system<DrawList>();
        if (!reading_) dl.add_reader();
        reading_ = true;
        return dl;
    }
    // Not one error line in the log's ring.
    void expect_no_errors() {
        for (const LogLine& l : world.log().recent()) EXPECT_NE(l.level, LogLevel::error) << l.text;
    }
    Object& at(const std::string& path) {
        Ref<Object> o = world.find_path(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    World world;

private:
    bool reading_ = false;
};

}  // namespace ek::test
