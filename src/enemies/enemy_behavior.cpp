/*
 * Carries a soldier from enlistment to contact. enlist() or hunt() hands it the knight, and until
 * then on_fixed_step() leaves the body alone. The velocity is worked out afresh from the two
 * positions in each unpaused fixed step, so no path or target point is stored. on_trigger() ends
 * the run: hurt, remains, destruction, in that order. The collider's enabled flag links it to
 * sight(), which reports nothing once the flag is off.
 */
#include "enemies/enemy_behavior.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "flow/pause_menu.h"
#include "platform/graphics.h"
#include "platform/noise.h"
#include "platform/random.h"
#include "platform/world.h"
#include "player/player.h"

using namespace ek;

// Runs straight at the knight, vertically as well, and faces the way it runs.
void Enemy_Behavior::on_fixed_step() {
    if (PauseMenu::PauseCheck || !player) return;
    Vec3 d = player->position() - object().position();
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The length check avoids a division by zero when both stand on one spot; the velocity is then
    // zero. With d = (3, 4, 0), len is 5, u is (0.6, 0.8, 0) and a speed of 5 gives (3, 4).
    Vec3 u = len > 0.00001f ? d * (1.0f / len) : Vec3{};
    rb->set_velocity({u.x * speed, u.y * speed});
    anim->set_bool("Run", true);
    // With the knight straight above or below, u.x is 0 and the last facing stays.
    if (u.x < 0) object().set_local_scale({-1, 1});
    else if (u.x > 0) object().set_local_scale({1, 1});
}

// Reaching the knight costs him the soldier's damage and costs the soldier its life: it
// leaves a scattered heap of pieces behind and scores nothing.
void Enemy_Behavior::on_trigger(Collider& other) {
    Object& o = other.object();
    if (o.tag() != "Player") return;
    auto knight = o.find<Player>();
    // A tagged object without a Player component leaves the soldier running.
    if (!knight) return;
    knight->TakeDamage(static_cast<float>(damage));
    anim->set_bool("Run", false);
    anim->set_bool("Death", true);
    object().get<Collider>().set_enabled(false);
    Object& remains = world().instantiate(*deathEffectPrefab, object().position());
    Random& rnd = world().random();
    const float s = deathEffectNoiseScale;
    for (const Ref<Sprite>& piece : remains.find_all_in_children<Sprite>()) {
        // Separate declarators fix the order of the three draws, so the same random state scatters
        // the pieces the same way.
        float r1 = rnd.range(0.0f, 100.0f), r2 = rnd.range(0.0f, 100.0f), r3 = rnd.range(0.0f, 100.0f);
        Object& po = piece->object();
        Vec3 q = po.local_position();
        float a = r1 + q.x, b = r2 + q.y, c = r3 + q.z;
        auto noise = [](float seed, float x, float y) {
            // The cast drops the seed's fraction: 42.7 picks noise field 42.
            return OpenSimplex2S::Noise2(static_cast<std::int64_t>(seed), static_cast<double>(x), static_cast<double>(y));
        };
        float nx = noise(a, s * b, s * c), ny = noise(b, s * c, s * a), nz = noise(c, s * a, s * b);
        po.set_local_position({q.x + (nx - 0.5f), q.y + (ny - 0.5f), q.z + (nz - 0.5f)});
    }
    // The world times the remains, since the soldier itself goes on the next line.
    world().destroy(remains, deathEffectDuration);
    world().destroy(object());
}

// The raises add to the current values, so a second call would stack: damage 10 with extraDamage 3
// gives 13, then 16.
void Enemy_Behavior::enlist(const Orders& orders) {
    spawnerTag = orders.spawnerTag;
    player = orders.player;
    damage += orders.extraDamage;
    speed += orders.extraSpeed;
}

std::optional<Threat::Sight> Enemy_Behavior::sight() const {
    if (!object().get<Collider>().enabled()) return std::nullopt;
    return Sight{Way::charges, 0.35f};
}

void Enemy_Behavior::describe(Describe<Enemy_Behavior>& d) {
    d.about("A soldier's run at the knight, and the hurt it does when it reaches him (it is gone then, with no points)")
        .field(EK_MEMBER(speed))
        .help("how fast it runs at the knight; the spawner raises it for each wave", "units/s")
        .field(EK_MEMBER(damage))
        .help("the hurt it does the knight when it reaches him; the spawner raises it for each wave", "health")
        .field(EK_MEMBER(health))
        .help("kept for the levels' data; a soldier's health is Enemy's Health")
        .field(EK_MEMBER(player))
        .help("the knight it runs at; the spawner fills it in")
        .field(EK_MEMBER(spawnerTag))
        .help("the tag of the spawner that sent it, which counts it; the spawner fills it in")
        .field(EK_MEMBER(deathEffectPrefab))
        .help("the remains copied where it stood when it reached the knight (a template)")
        .field(EK_MEMBER(deathEffectDuration))
        .help("how long the remains stay", "s")
        .field(EK_MEMBER(deathEffectNoiseScale))
        .help("how widely the remains' pieces scatter", "per unit")
        .own(EK_MEMBER(rb))
        .own(EK_MEMBER(anim));
}
