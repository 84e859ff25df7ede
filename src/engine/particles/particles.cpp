/*
 * Simulates particles and turns the living ones into quads for the draw list. An emitter joins the
 * system's live list in on_enable() and leaves it in on_disable(); in between,
 * ParticleSystem::draw() steps it with advance(), resolves its sprite with look_up() and, if the
 * draw list has a reader, passes it to submit(). Particles keep their own position once thrown, so
 * they don't follow the emitter's object. look_up() must succeed before submit(), which uses the
 * cached sprite without checking it.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/particle_system.h"
#include "engine/render/draw_list.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/world.h"

namespace ek {

namespace {
constexpr float kGravity = -9.81f;

// Does not clamp t; submit() keeps it between 0 and 1.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

// --- the component ---

void Particles::play() {
    // Already throwing: the cycle is not restarted. An emitter whose cycle is over but whose
    // particles still fly passes this check and begins anew, keeping those particles.
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    cycle_time_ = 0;
    owed_ = 0;
    // Only marked here; the burst leaves in the next advance() with dt above 0.
    burst_due_ = true;
}

// Particles already out live on, since advance() ages them whether or not the emitter is throwing;
// clear() removes them.
void Particles::stop() {
    emitting_ = false;
    playing_ = false;
}

void Particles::clear() { alive_.clear(); }

void Particles::on_enable() {
    impl_of(world()).system<ParticleSystem>().add(*this);
    // Room for as many as it can have alive at once, made now rather than a few at a time
    // while it throws them: each burst that can still live, and what the rate adds meanwhile.
    const float cycles = main_duration > 0 ? std::floor(std::max(lifetime, 0.0f) / main_duration) + 1 : 1;
    // With duration 1, lifetime 2, burst 10 and rate 5: 3 cycles overlap, so 30 + 10 + 1 = 41.
    const float most = static_cast<float>(std::max(burst, 0)) * cycles + std::ceil(std::max(rate * lifetime, 0.0f)) + 1;
    const float room = std::min(most, static_cast<float>(max_particles));
    // Also keeps a negative max_particles from reaching the unsigned cast.
    if (room >= 1) alive_.reserve(static_cast<std::size_t>(room));
    if (play_on_start) play();
}

void Particles::on_disable() {
    if (auto* s = impl_of(world()).find_system<ParticleSystem>()) s->remove(*this);
    alive_.clear();
    playing_ = emitting_ = false;
}

void Particles::emit(int n) {
    // The room left can be negative if max_particles was lowered while particles were alive; then
    // nothing is thrown.
    n = std::min(n, max_particles - static_cast<int>(alive_.size()));
    if (n <= 0) return;
    Object& o = object();
    const Vec2 from = o.position().xy();
    Vec2 d = direction.normalized();
    const Vec2 scale = o.lossy_scale();
    if (scale.x < 0) d.x = -d.x;  // a mirrored emitter throws the other way
    if (scale.y < 0) d.y = -d.y;
    // The mirroring comes before the rotation: direction (0, 1) with a negative y scale points to
    // -90 degrees, and the object's rotation, in radians, is added to that.
    const float base = std::atan2(d.y, d.x) + o.rotation();
    // A spread of 60 gives 30 degrees to either side. At 0 no number is drawn, which leaves the
    // world's random sequence untouched.
    const float half = deg_to_rad(spread) * 0.5f;
    Random& rng = world().random();
    for (int i = 0; i < n; ++i) {
        float a = half > 0 ? base + rng.range(-half, half) : base;
        alive_.push_back({from, Vec2{std::cos(a), std::sin(a)} * speed, 0});
    }
}

void Particles::advance(float dt) {
    if (dt <= 0) return;
    // Age, drop the dead (keeping birth order), move the rest.
    const float dv = kGravity * gravity * dt;
    // Survivors are packed to the front in place; out never passes i, so no unread particle is
    // overwritten.
    std::size_t out = 0;
    for (std::size_t i = 0; i < alive_.size(); ++i) {
        Particle p = alive_[i];
        p.age += dt;
        if (p.age >= lifetime) continue;
        // Velocity changes before position, so this step's fall already counts in this step's
        // move.
        p.velocity.y += dv;
        p.position = p.position + p.velocity * dt;
        alive_[out++] = p;
    }
    alive_.resize(out);

    // Throwing comes after the ageing loop, so new particles are first drawn at age 0, where they
    // were born.
    if (emitting_) {
        if (std::exchange(burst_due_, false)) emit(burst);
        // A single cycle pays only for its remainder: duration 1, time 0.95 and dt 0.1 count as
        // 0.05.
        float left = looping ? dt : std::clamp(main_duration - cycle_time_, 0.0f, dt);
        owed_ += rate * left;
        if (owed_ >= 1) {
            // The fraction carries over: rate 20 at dt 0.03 owes 0.6, then 1.2, which throws one
            // and keeps 0.2. Particles refused for lack of room are not owed again.
            float whole = std::floor(owed_);
            owed_ -= whole;
            emit(static_cast<int>(whole));
        }
        cycle_time_ += dt;
        if (cycle_time_ >= main_duration) {
            // A duration of 0 ends the throwing after this step even when looping, as fmod by 0
            // would give NaN.
            if (looping && main_duration > 0) {
                // A step spanning several cycles still yields one burst: time 3.2 with duration 1
                // becomes 0.2.
                cycle_time_ = std::fmod(cycle_time_, main_duration);
                burst_due_ = true;  // the next cycle's burst, at the next step
            } else {
                emitting_ = false;
            }
        }
    }
    // playing_ outlasts emitting_ until the last particle has died.
    if (!emitting_ && alive_.empty()) playing_ = false;
}

void Particles::describe(Describe<Particles>& d) {
    d.about("Throws out small sprites or squares that fly, fall and fade (sparks, smoke, embers)")
        .field("duration", &Particles::main_duration)
        .help("how long one cycle of throwing lasts", "s")
        .field("looping", &Particles::looping)
        .help("starts a new cycle when one ends; off, it throws one cycle and stops")
        .field("rate", &Particles::rate)
        .help("particles thrown out each second while a cycle lasts", "1/s")
        .field("burst", &Particles::burst)
        .help("particles thrown out at once when a cycle begins", "particles")
        .field("lifetime", &Particles::lifetime)
        .help("how long a particle lives", "s")
        .field("speed", &Particles::speed)
        .help("how fast a particle leaves", "units/s")
        .field("spread", &Particles::spread)
        .help("the width of the cone about direction the particles leave in (360: every way)", "degrees")
        .field("direction", &Particles::direction)
        .help("the way the particles leave, turning with the object")
        .field("startSize", &Particles::start_size)
        .help("a particle's size when born; it goes evenly to endSize over its life", "units")
        .field("endSize", &Particles::end_size)
        .help("a particle's size when it dies", "units")
        .field("startColor", &Particles::start_color)
        .help("a particle's colour when born; it goes evenly to endColor over its life")
        .field("endColor", &Particles::end_color)
        .help("a particle's colour when it dies (an alpha of 0 fades it out)")
        .field("gravity", &Particles::gravity)
        .help("how much of the world's gravity pulls the particles down", "times 9.81 units/s²")
        .field("sprite", &Particles::sprite)
        .names(NameKind::sprite)
        .help("the picture of a particle, by name; \"\" a plain square")
        .field("playOnStart", &Particles::play_on_start)
        .help("starts throwing as soon as the object is active")
        .field("maxParticles", &Particles::max_particles)
        .help("the most particles alive at once; more are not thrown", "particles")
        .field("sortingLayer", &Particles::sorting_layer)
        .names(NameKind::sorting_layer)
        .help("the band the particles are drawn in (see Sprite)")
        .field("order", &Particles::order)
        .help("their place within the band");
}

// --- the system ---

void ParticleSystem::add(Particles& p) { live_.add(p); }
void ParticleSystem::remove(Particles& p) { live_.remove(p); }

// The particles move whether or not anything draws them; the quads are made only for a
// reader of the draw list. A missing sprite is told either way.
void ParticleSystem::draw(float dt) {
    const bool drawn = w_.system<DrawList>().has_reader();
    live_.each([&](Particles& p) {
        p.advance(dt);
        // An emitter with nothing alive skips the lookup, so a missing sprite is first told once a
        // particle exists.
        if (p.alive_.empty()) return;
        const bool has_sprite = look_up(p);
        if (drawn && has_sprite) submit(p);
    });
}

bool ParticleSystem::look_up(Particles& p) {
    if (p.sprite.empty()) return true;
    Textures& tex = textures(w_.world);
    // The cached definition is reused only while both the name and the sprites' version are
    // unchanged; a failed lookup is cached too.
    if (p.looked_up_ != p.sprite || p.sprite_version_ != tex.sprites_version()) {
        p.looked_up_ = p.sprite;
        p.sprite_version_ = tex.sprites_version();
        p.sprite_def_ = tex.sprite(p.sprite);
        w_.reach(ReachKind::sprite, p.sprite);
    }
    if (p.sprite_def_) return true;
    if (!std::exchange(p.warned_sprite_, true))
        w_.log.error("Particles on '" + p.object().path() + "': no sprite '" + p.sprite + "'");
    return false;
}

void ParticleSystem::submit(Particles& p) {
    WorldQuad q;
    Vec2 aspect{1, 1};
    if (!p.sprite.empty()) {
        const SpriteDef* def = p.sprite_def_;
        q.texture = def->texture;
        q.src = {def->x, def->y, def->w, def->h};
        q.pivot = def->pivot;
        // Size is the width, and height follows the picture: a 64 by 32 sprite at size 2 is drawn
        // 2 by 1. Zero width stays square.
        if (def->w > 0) aspect.y = static_cast<float>(def->h) / static_cast<float>(def->w);
    }
    q.layer = sorting_layer_index(p.sorting_layer);
    q.order = p.order;
    DrawList& list = w_.system<DrawList>();
    // With no lifetime, t stays 0 and a particle shows its starting look for the one frame before
    // the next step drops it.
    const float inv_life = p.lifetime > 0 ? 1.0f / p.lifetime : 0.0f;
    // Birth order is kept, so older particles are added first. Only position, size and tint differ
    // between quads; the rest of q is set once above.
    for (const Particles::Particle& a : p.alive_) {
        float t = std::min(a.age * inv_life, 1.0f);
        float size = p.start_size + (p.end_size - p.start_size) * t;
        q.position = a.position;
        q.size = {size * aspect.x, size * aspect.y};
        q.tint = mix(p.start_color, p.end_color, t);
        list.add(q);
    }
}

void register_particle_types() { Registry::types().add<Particles>(); }

}  // namespace ek
