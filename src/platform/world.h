#pragma once
// The world: the loaded scene's objects, the game clock, the frame loop, scene loading,
// and the services behaviours reach through it (log, random generator, settings store).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.h"
#include "platform/object.h"

namespace ek {

class Log;
class Random;
class Settings;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Services.
    Log& log();
    Random& random();
    Settings& settings();
    void set_settings(std::unique_ptr<Settings> s);
    // The platform the program runs on (the ad service's game id depends on it).
    bool is_ios() const;

    // Time. The game clock and frame time are scaled and stand still at time scale 0.
    float time() const;
    float delta_time() const;
    float unscaled_delta_time() const;
    float time_scale() const;
    void set_time_scale(float s);
    static constexpr float fixed_delta = 0.02f;
    std::uint64_t frame_count() const;

    // Objects.
    Object& create_object(std::string name, Vec3 position = {});
    // Copies a template (or any object) with its children and components; refs inside
    // the copied tree go to the copy, refs outside keep their target.
    Object& instantiate(const Object& original, Vec3 position, float rotation = 0);
    // Removed at the end of the frame (the caller's step runs to its end).
    void destroy(Object& o);
    // Removed at the end of the frame in which `delay` seconds of game time have passed.
    void destroy(Object& o, float delay);
    // Removed at once: refs to it are null from here on.
    void destroy_now(Object& o);
    Ref<Object> find_with_tag(std::string_view tag) const;
    std::vector<Ref<Object>> find_all_with_tag(std::string_view tag) const;
    std::size_t count_with_tag(std::string_view tag) const;
    // Every scene object with the tag, active or not, in the order they got it: a walk
    // that allocates nothing, for steps that run in every frame.
    ObjectView tagged(std::string_view tag) const;
    // The first active object, in creation order, that carries a T.
    template <class T>
    Ref<T> find_first() const {
        for (Object& o : objects())
            if (o.active())
                if (Ref<T> t = o.find<T>()) return t;
        return {};
    }
    // A scene object by path of names from its root ("HUD/HealthBar").
    Ref<Object> find_path(std::string_view path) const;
    // Live objects of the loaded scene, in creation order (not templates).
    SceneView objects() const;
    std::size_t object_count() const;
    // The id the next object made will have: ids grow with each object made, templates and
    // copies included, so an object made since this was read has an id at or past it.
    std::uint64_t next_object_id() const;
    // A template from the resource store (data/templates/NAME.json), loaded once.
    Ref<Object> load_template(std::string_view name);

    // Scenes. A load takes effect at the end of the frame; an unknown scene is an
    // error in the log and the current scene stays. By name, any scene file of the data
    // folder: one of the build order, or one kept outside it (a practice yard, a level of
    // one's own), whose position is then -1.
    void load_scene(std::string_view name);
    void load_scene(int build_index);
    int active_scene_index() const;
    // A load asked for this frame: the scene is about to be replaced.
    bool scene_load_pending() const;
    const std::string& scene_name() const;
    const std::vector<std::string>& build_order() const;
    // Loads a scene now, outside the frame (start-up, tests). False when it failed.
    bool load_scene_now(std::string_view name);

    // Where scenes, templates, animators and art are read from (a folder like data/).
    void set_data_dir(std::string dir);
    const std::string& data_dir() const;

    // One frame of the loop, with this unscaled frame time.
    void step_frame(float dt);

private:
    template <class>
    friend struct EnginePart;
    std::unique_ptr<EnginePart<World>> impl_;  // the engine's side of the world
};

}  // namespace ek
