/*
 * Runs the rain on two countdowns in on_frame(): waveTimer decides when a volley is planned,
 * fireballTimer spaces its drops. fireballsSpawned ties them together: planning needs it at 0, and
 * only on_start() and RestartSpawning() put it back there, so one rain drops one volley. The rain
 * ends at the volley's size or at maxNumberOfFireballsToSpawn, whichever is lower, and reaching
 * the cap also starts EnablePlayerRigidbody().
 */
#include "enemies/fire_ball_spawnner.h"

#include "enemies/fire_ball.h"
#include "flow/pause_menu.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

void FireBallSpawnner::on_start() {
    waveTimer = timeBetweenWaves;
    start_routine(EnablePlayerRigidbody());
    fireballsSpawned = 0;
    // A size of 0 keeps the drop test in on_frame() closed until the first volley is planned.
    numberOfFireballsToSpawn = 0;
    fireballTimer = 0;
    isSpawningEnabled = true;
}

void FireBallSpawnner::on_frame() {
    if (PauseMenu::PauseCheck || !isSpawningEnabled) return;
    const float dt = world().delta_time();
    // A volley is planned only while none of it has fallen yet.
    if (waveTimer <= 0 && fireballsSpawned == 0) {
        // range() leaves out its upper end, hence the + 1: settings of 3 and 6 give 3 to 6
        // fireballs.
        numberOfFireballsToSpawn = world().random().range(minNumberOfFireballsPerWave, maxNumberOfFireballsPerWave + 1);
        fireballsSpawned = 0;
        waveTimer = timeBetweenWaves;
        // Zero lets the first fireball fall in this same frame.
        fireballTimer = 0;
    } else {
        waveTimer -= dt;
    }
    // Tested before the volley's own size, so the cap cuts a volley short: with 5 planned and a
    // cap of 2, 2 fall.
    if (fireballsSpawned >= maxNumberOfFireballsToSpawn) {
        start_routine(EnablePlayerRigidbody());
        return;
    }
    if (fireballTimer > 0 || fireballsSpawned >= numberOfFireballsToSpawn) {
        fireballTimer -= dt;
        return;
    }
    // Must come before the pick, which needs at least one place to choose from.
    if (FireballSpawners.empty()) return;
    auto pick = static_cast<std::size_t>(world().random().range(0, static_cast<int>(FireballSpawners.size())));
    Object& from = *FireballSpawners[pick];
    world().instantiate(*fireball, from.position(), from.rotation());
    // The copy exists now: it counts as made even when the template's knight cannot be
    // filled in, so the rain keeps its pace and never stalls.
    Ref<Object> knight = world().find_with_tag("Player");
    Ref<FireBall> on_template = fireball->find<FireBall>();
    if (on_template && knight) {
        on_template->player = knight;
    } else {
        world().log().info("FireBallSpawnner on '" + object().path() + "': " +
                           (on_template ? "no active knight" : "no FireBall on the template") +
                           " to give the fireballs; they fall all the same");
    }
    ++fireballsSpawned;
    // The countdown and the drop never share a frame: with a wait of 1 s and frames of 0.25 s,
    // four frames bring the timer to 0 and the fifth drops the next fireball.
    fireballTimer = timeBetweenFireballs;
}

void FireBallSpawnner::on_late_step() {
    // The flag makes the reset below happen once per restart; without it the wave timer would be
    // refilled in every late step.
    if (!shouldRestartSpawning) return;
    shouldRestartSpawning = false;
    waveTimer = timeBetweenWaves;
}

// What the old rain still had pending goes: its routines would switch `player` back on
// `delaydrop` after the old volley's cap, however long ago that was.
void FireBallSpawnner::RestartSpawning() {
    stop_all_routines();
    fireballsSpawned = 0;
    waveTimer = 0;
    isSpawningEnabled = true;
    shouldRestartSpawning = true;
}

// Leaves routines alone: one already waiting since the cap still switches the collider and body
// on.
void FireBallSpawnner::StopSpawning() {
    isSpawningEnabled = false;
    shouldRestartSpawning = false;
}

Routine FireBallSpawnner::EnablePlayerRigidbody() {
    // The pause is read once, before the wait, so pausing during delaydrop does not change the
    // branch. on_frame() gets here only while unpaused, which leaves the switching off to a start
    // made during a pause.
    if (!PauseMenu::PauseCheck) {
        co_await wait_seconds(delaydrop);
        player->get<BoxShape>().set_enabled(true);
        player->get<Body>().set_simulated(true);
    } else {
        player->get<BoxShape>().set_enabled(false);
        player->get<Body>().set_simulated(false);
    }
}

void FireBallSpawnner::describe(Describe<FireBallSpawnner>& d) {
    d.about(
         "The boss level's fireball rain: volleys of a random size from random places, up to a cap, started again at "
         "the boss's second phase")
        .field(EK_MEMBER(fireball))
        .help("the fireball (a template with FireBall)")
        .field(EK_MEMBER(FireballSpawners))
        .help("the places fireballs fall from, picked at random")
        .field(EK_MEMBER(minNumberOfFireballsPerWave))
        .help("the smallest volley", "fireballs")
        .field(EK_MEMBER(maxNumberOfFireballsPerWave))
        .help("the largest volley", "fireballs")
        .field(EK_MEMBER(timeBetweenWaves))
        .help("the wait before a volley", "s")
        .field(EK_MEMBER(timeBetweenFireballs))
        .help("the wait between two fireballs of a volley", "s")
        .field(EK_MEMBER(player))
        .help("the object whose collider and body are switched off while the rain falls and back on later (the boss)")
        .field(EK_MEMBER(maxNumberOfFireballsToSpawn))
        .help("the most fireballs of one rain, from its start or its start again", "fireballs")
        .state(EK_MEMBER(fireballsSpawned))
        .state(EK_MEMBER(numberOfFireballsToSpawn))
        .state(EK_MEMBER(waveTimer))
        .state(EK_MEMBER(fireballTimer))
        .field(EK_MEMBER(delaydrop))
        .help("how long after the rain's cap the player object's collider and body come back on", "s")
        .state(EK_MEMBER(isSpawningEnabled))
        .state(EK_MEMBER(shouldRestartSpawning))
        .method(EK_MEMBER(RestartSpawning));
}
