#pragma once
// Particle systems: an emitter on an object that throws out short-lived quads (sparks,
// dust, blood), simulated in world space with game time and drawn as sprites or squares.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/object.h"

namespace ek {

struct SpriteDef;

class Particles : public Component {
    EK_TYPE(Particles);
public:
    float main_duration = 5;  // seconds of one emission cycle ("duration" in data)
    bool looping = true;
    float rate = 10;          // particles per second while emitting
    int burst = 0;            // particles at the start of each cycle
    float lifetime = 1;       // seconds
    float speed = 5;          // world units per second at birth
    float spread = 0;         // degrees: the cone around `direction` the particles leave in
    Vec2 direction{0, 1};     // in the object's frame (it turns with the object)
    float start_size = 0.1f;  // world units; the size goes linearly to end_size over a life
    float end_size = 0.1f;
    Color start_color{1, 1, 1, 1};
    Color end_color{1, 1, 1, 1};
    float gravity = 0;        // times the world's gravity (0, -9.81)
    std::string sprite;       // a sprite by name; "" for a plain square
    bool play_on_start = true;
    int max_particles = 1000;
    std::string sorting_layer = "Effects";
    int order = 0;

    void play();   // starts a cycle; nothing when already playing
    void stop();   // ends emission; live particles finish their lives
    void clear();  // removes the live particles
    float duration() const { return main_duration; }
    // From play() until stop(), or until a cycle that does not loop has ended and its
    // last particle died.
    bool is_playing() const { return playing_; }
    bool is_emitting() const { return emitting_; }
    std::size_t alive_count() const { return alive_.size(); }

    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age = 0;
    };
    const std::vector<Particle>& alive() const { return alive_; }

    void on_enable() override;
    void on_disable() override;

private:
    template <class>
    friend struct EnginePart;
    void advance(float dt);
    void emit(int n);

    std::vector<Particle> alive_;  // a pool: grows to its peak, then only reused
    bool playing_ = false;
    bool emitting_ = false;
    float cycle_time_ = 0;
    float owed_ = 0;  // fractional particles carried between frames
    bool burst_due_ = false;
    bool warned_sprite_ = false;
    // The sprite as last looked up, and the name it was looked up by.
    std::string looked_up_;
    const SpriteDef* sprite_def_ = nullptr;
    std::uint64_t sprite_version_ = 0;
    std::size_t slot_ = static_cast<std::size_t>(-1);
};

}  // namespace ek
