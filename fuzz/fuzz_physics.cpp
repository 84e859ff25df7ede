// Bodies by the thousand, from a few bytes: each record of six says what a body is (its
// type, shape, trigger, layer), where it stands and how many copies of it stand there,
// side by side or all at one spot. The scene is loaded as the game loads one and played
// for a few frames, long ones among them: whatever it asks, the physics stays within its
// bounds and no frame's work runs away.
#include <nlohmann/json.hpp>

#include "engine/physics/physics_system.h"
#include "fuzz_support.h"

namespace {

nlohmann::json scene_of(const std::uint8_t* data, std::size_t size) {
    using nlohmann::json;
    static const char* const layers[] = {"Default", "Ground", "Player", "Enemy", "Projectile", "Boss"};
    json templates = json::array(), objects = json::array();
    std::size_t copies_left = 3000;  // past the bodies the physics keeps, and quick to load
    for (std::size_t at = 0; at + 6 <= size && copies_left > 0; at += 6) {
        const std::uint8_t* r = data + at;
        const std::string name = "B" + std::to_string(at / 6);
        json components = json::array();
        const int type = r[1] & 3;
        if (type < 3)
            components.push_back({{"type", "Body"},
                                  {"bodyType", type == 0 ? "dynamic" : type == 1 ? "kinematic" : "static"},
                                  {"fixedY", (r[1] & 16) != 0},
                                  {"gravityScale", (r[1] & 32) ? 0 : 1}});
        const double extent = (r[5] + 1) / 32.0;
        if (r[1] & 4) components.push_back({{"type", "CircleShape"}, {"radius", extent}, {"isTrigger", (r[1] & 8) != 0}});
        else components.push_back({{"type", "BoxShape"}, {"size", {extent, extent}}, {"isTrigger", (r[1] & 8) != 0}});
        templates.push_back({{"name", name}, {"layer", layers[r[2] % 6]}, {"components", components}});
        std::size_t copies = 1 + (r[0] & 63) * ((r[0] & 128) ? 64u : 1u);
        copies = std::min(copies, copies_left);
        copies_left -= copies;
        const double spacing = (r[0] & 64) ? 0 : (r[2] >> 4) / 8.0;  // 0: a pile at one spot
        const double x = static_cast<std::int8_t>(r[3]) / 4.0, y = static_cast<std::int8_t>(r[4]) / 4.0;
        for (std::size_t i = 0; i < copies; ++i)
            objects.push_back({{"template", name}, {"position", {x + spacing * static_cast<double>(i), y}}});
    }
    return {{"templates", templates}, {"objects", objects}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::fuzz::register_types_once();
    const std::string& dir = ek::fuzz::scratch_data({"layers.json", "build_order.json"});
    ek::fuzz::write_file(dir + "/scenes/Fuzz.json", scene_of(data, size).dump());
    ek::fuzz::QuietWorld q(dir);
    if (!q.world.load_scene_now("Fuzz")) return 0;
    ek::PhysicsSystem& physics = ek::impl_of(q.world).system<ek::PhysicsSystem>();
    for (float dt : {1.0f / 60, 1.0f / 60, 0.25f, 1.0f / 60, 0.25f}) {
        q.world.step_frame(dt);
        if (physics.body_count() > ek::PhysicsSystem::kMaxBodies ||
            physics.collider_count() > ek::PhysicsSystem::kMaxColliders ||
            physics.box2d().GetContactCount() > ek::PhysicsSystem::kMaxContacts)
            std::abort();
    }
    return 0;
}
