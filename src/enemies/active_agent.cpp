/*
 * Runs a level's waves from one routine: SpawnEnemies sends the soldiers one at a time, waits
 * until EnemiesLeft finds none, raises the counts, sits out the pause and, after the last wave,
 * opens the door. WaveProgress and ResumeWave carry that course across a load; ResumeWave has to
 * come before on_start, since it rebuilds the counts the routine then runs on. `currentWave`
 * decides the soldiers' kinds, the arrow waves and the raises, so it must move in step with the
 * other counts.
 */
#include "enemies/active_agent.h"

#include <algorithm>
#include <string>

#include "enemies/arrow_behavior.h"
#include "game/strikable.h"
#include "game/threat.h"
#include "game/wave_member.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

void ActiveAgent::on_start() {
    // ResumeWave has already moved currentWave on and kept the level's first wave itself; taking
    // it again here would make the resumed wave count as wave 1.
    if (!resumed) firstWave = currentWave;
    if (finished) {  // the level was saved again with its door open
        Warpdoor->set_active(true);
        return;
    }
    isSpawning = true;
    start_routine(SpawnEnemies());
}

Progress ActiveAgent::WaveProgress() const {
    // Counted from the level's own first wave: one that starts at currentWave 2 and is now at 4
    // reports wave 3. In a pause currentWave is already raised, so this names the wave to come.
    Progress p{{"wave", currentWave - FirstWave() + 1}};
    if (finished) p["done"] = 1;
    else if (float left = PauseLeft(); left > 0) p["pause"] = left;
    return p;
}

float ActiveAgent::PauseLeft() const {
    // A negative pauseEnds means no pause; the floor of 0 covers a pause whose end has passed but
    // which the routine has not cleared yet.
    return pauseEnds >= 0 ? std::max(0.0f, static_cast<float>(pauseEnds - world().time())) : 0.0f;
}

// The counts go on as the waves before would have left them: a soldier raises the arrows
// by one, a wave's end raises the wave and the soldiers.
void ActiveAgent::ResumeWave(const Progress& p) {
    // Once started, the routine is already running on these counts, so a late call changes
    // nothing.
    if (started()) return;
    firstWave = currentWave;
    resumed = true;
    // A missing key reads as 0, which gives wave 1, no pause and a closed door.
    const auto at = [&p](const char* key) { auto it = p.find(key); return it == p.end() ? 0.0 : it->second; };
    const int waves = std::max(1, numberOfWaves - firstWave + 1);
    const int wave = std::clamp(static_cast<int>(at("wave")), 1, waves);
    waveNumber = 1;
    // Each turn replays one finished wave, adding the arrows before numberOfEnemies grows, because
    // it was the old number of soldiers that raised them. From 3 arrows, 10 soldiers and
    // currentWave 0, resuming at wave 3 gives 13 and then 24 arrows, 12 soldiers and currentWave
    // 2.
    for (int k = 1; k < wave; ++k) {
        numberOfArrowsPerWave += numberOfEnemies;
        ++currentWave;
        ++waveNumber;
        ++numberOfEnemies;
        enemiesRemaining = numberOfEnemies * (waveNumber + currentWave);
    }
    finished = at("done") != 0;
    // The game clock goes on across a load: the pause ends when it would have.
    if (const double pause = std::clamp(at("pause"), 0.0, static_cast<double>(waveDelay)); pause > 0)
        pauseEnds = world().time() + pause;
}

void ActiveAgent::on_frame() {
    if (playerIsDead) isSpawning = false;
}

// A wave ends only when none of this spawner's soldiers is left, whatever killed them.
int ActiveAgent::EnemiesLeft() const {
    // The spawner's tag tells its soldiers from another's, so two spawners with one tag would wait
    // for each other's. A soldier killed through Enemy::Die still counts until its object is
    // destroyed two seconds later, unless it is switched off first.
    int n = 0;
    for (Object& o : world().tagged("Enemy"))
        if (o.active() && o.get<WaveMember>().spawner_tag() == object().tag()) ++n;
    return n;
}

Routine ActiveAgent::SpawnEnemies() {
    // ResumeWave leaves this at 1 or more, so only a fresh start sets it here.
    if (waveNumber == 0) waveNumber = 1;
    if (pauseEnds >= 0) {  // begun in a pause
        co_await wait_seconds(static_cast<float>(std::max(0.0, pauseEnds - world().time())));
        pauseEnds = -1;
    }
    for (;;) {
        if (!isSpawning) co_return;
        for (int i = 0; i < numberOfEnemies && !playerIsDead; ++i) {
            // Arrows come one a second before each soldier of an odd wave. A count of 0 or less
            // drops none: starting at -12 with 10 soldiers in wave 0, wave 1 opens at -2 and its
            // fourth soldier is the first with an arrow.
            if (currentWave % 2 != 0) {
                for (int j = 0; j < numberOfArrowsPerWave; ++j) {
                    auto pick = static_cast<std::size_t>(world().random().range(0, static_cast<int>(arrowSpawners.size())));
                    // With no arrow spawners every pick lands here, so the routine throws instead
                    // of indexing an empty list.
                    if (pick >= arrowSpawners.size()) throw BrokenRef("missing element 0 of arrowSpawners");
                    Ref<Object> arrowSpawner = arrowSpawners[pick];
                    co_await wait_seconds(1);
                    Object& arrow = world().instantiate(*arrowPrefab, arrowSpawner->position());
                    arrow.get<ArrowBehavior>().player = world().find_with_tag("Player");
                    Vec3 p = arrow.position();
                    arrow.set_position({p.x, p.y, 0});
                    arrow.set_rotation(Quat{0, 0, 180, 0});  // a half turn: it falls point first
                }
            }
            // Outside the odd-wave test on purpose of the count: even waves raise it too, and
            // ResumeWave relies on one step per soldier.
            ++numberOfArrowsPerWave;
            const Ref<Object>& from = i % 2 == 0 ? spawnPoint1 : spawnPoint2;
            // The raises scale with currentWave, so wave 0 adds nothing; at currentWave 3, raises
            // of 1 and 0.1 add 3 damage and 0.3 speed.
            Object& enemy = world().instantiate(*EnemyFor(i), from->position());
            // The raises go on the template's values, so they do not pile up from copy to copy.
            enemy.get<WaveMember>().enlist({object().tag(), world().find_with_tag("Player"),
                                            enemyDamageIncreasePerWave * currentWave,
                                            enemySpeedIncreasePerWave * static_cast<float>(currentWave)});
            Vec3 p = enemy.position();
            enemy.set_position({p.x, p.y, 0});
            co_await wait_seconds(spawnDelay);
        }
        while (EnemiesLeft() != 0) co_await next_frame();
        // The last wave is numberOfWaves itself: from 0 with 3, waves 0, 1, 2 and 3 are fought.
        if (currentWave < numberOfWaves) {
            // The counts go up before the pause, so progress taken during it holds the next wave
            // together with the seconds left, and a resumed routine only has to wait those out.
            ++currentWave;
            ++waveNumber;
            ++numberOfEnemies;
            enemiesRemaining = numberOfEnemies * (waveNumber + currentWave);
            pauseEnds = world().time() + waveDelay;
            co_await wait_seconds(waveDelay);
            // Cleared so that PauseLeft and a later start do not take the old end for a pause.
            pauseEnds = -1;
            continue;
        }
        isSpawning = false;
        finished = true;
        Warpdoor->set_active(true);
        co_return;
    }
}

const Ref<Object>& ActiveAgent::EnemyFor(int i) const {
    // The list is indexed from the level's first wave, not from currentWave. An empty entry falls
    // through to enemyPrefab, which also keeps the modulo below from dividing by zero.
    const int wave = currentWave - FirstWave();
    if (wave >= 0 && static_cast<std::size_t>(wave) < waveEnemies.size()) {
        const auto& kinds = waveEnemies[static_cast<std::size_t>(wave)];
        if (!kinds.empty()) return kinds[static_cast<std::size_t>(i) % kinds.size()];
    }
    return enemyPrefab;
}

// A new kind of soldier that lacks one of these would be struck, counted or seen by
// nothing: better said once at load than found missing in the middle of a wave.
void ActiveAgent::CheckPrefab(Component& c, BindContext& ctx) {
    const ActiveAgent& a = static_cast<ActiveAgent&>(c);
    // Reports each lack on its own, so one load shows everything wrong with a template. An unset
    // reference is passed over here.
    auto check = [&](const Object* t, const std::string& field) {
        if (!t) return;
        const std::string name = "'" + t->name() + "'";
        if (t->tag() != "Enemy")
            ctx.error(c, field, name + " is tagged '" + t->tag() + "': the sword and the wave's count look for 'Enemy'");
        if (!t->find<Strikable>()) ctx.error(c, field, name + " has no Strikable: the sword cannot hurt it");
        if (!t->find<WaveMember>()) ctx.error(c, field, name + " has no WaveMember: the wave cannot send or count it");
        if (!t->find<Threat>()) ctx.error(c, field, name + " has no Threat: the code player cannot see it");
    };
    check(a.enemyPrefab.get(), "enemyPrefab");
    for (std::size_t w = 0; w < a.waveEnemies.size(); ++w)
        for (std::size_t k = 0; k < a.waveEnemies[w].size(); ++k)
            check(a.waveEnemies[w][k].get(),
                  "waveEnemies: item " + std::to_string(w) + ": item " + std::to_string(k));
}

// The two functions given to progress must agree on the keys wave, pause and done.
void ActiveAgent::describe(Describe<ActiveAgent>& d) {
    d.about(
         "Runs a wave level's waves: soldiers from two spawn points, arrows in every other wave, then the exit door "
         "(see above how its numbers combine)")
        .field(EK_MEMBER(enemyPrefab))
        .help("the soldier each wave sends (a template with Enemy_Behavior and Enemy, tagged Enemy)")
        .field(EK_MEMBER(waveEnemies))
        .help("the templates each wave sends in turn, wave by wave from the level's first; a wave past the list or "
              "with none sends enemyPrefab")
        .field(EK_MEMBER(Warpdoor))
        .help("the exit door, shown once the last wave is beaten")
        .field(EK_MEMBER(spawnPoint1))
        .help("where the 1st, 3rd, 5th... soldier of a wave comes from")
        .field(EK_MEMBER(spawnPoint2))
        .help("where the 2nd, 4th, 6th... soldier of a wave comes from")
        .field(EK_MEMBER(arrowSpawners))
        .help("the places arrows fall from, picked at random")
        .field(EK_MEMBER(arrowPrefab))
        .help("the arrow (a template with ArrowBehavior)")
        .field(EK_MEMBER(numberOfArrowsPerWave))
        .help(
            "arrows before each soldier of an arrow wave; it grows by one after every soldier of every wave, so a "
            "negative start holds the arrows back",
            "arrows")
        .field(EK_MEMBER(numberOfEnemies))
        .help("soldiers in the first wave; each wave after has one more", "soldiers")
        .field(EK_MEMBER(spawnDelay))
        .help("the wait after each soldier before the next (or its arrows)", "s")
        .field(EK_MEMBER(waveDelay))
        .help("the pause between the end of a wave and the next", "s")
        .field(EK_MEMBER(numberOfWaves))
        .help("the currentWave of the last wave: from currentWave 0, numberOfWaves + 1 waves", "wave")
        .field(EK_MEMBER(enemyDamageIncreasePerWave))
        .help("hurt added to each soldier's damage for each step of currentWave", "health")
        .field(EK_MEMBER(enemySpeedIncreasePerWave))
        .help("speed added to each soldier's for each step of currentWave", "units/s")
        .state(EK_MEMBER(enemiesRemaining))
        .state(EK_MEMBER(isSpawning))
        .field(EK_MEMBER(currentWave))
        .help("the wave the level starts at; odd waves drop arrows", "wave")
        .state(EK_MEMBER(playerIsDead))
        .state(EK_MEMBER(waveNumber))
        .state(EK_MEMBER(firstWave))
        .state(EK_MEMBER(pauseEnds))
        .state(EK_MEMBER(resumed))
        .state(EK_MEMBER(finished))
        .progress(&ActiveAgent::WaveProgress, &ActiveAgent::ResumeWave)
        .bind(&ActiveAgent::CheckPrefab);
}
