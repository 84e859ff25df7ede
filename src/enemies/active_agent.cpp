#include "enemies/active_agent.h"

#include <string>

#include "enemies/arrow_behavior.h"
#include "game/strikable.h"
#include "game/threat.h"
#include "game/wave_member.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

void ActiveAgent::on_start() {
    isSpawning = true;
    start_routine(SpawnEnemies());
}

void ActiveAgent::on_frame() {
    if (playerIsDead) isSpawning = false;
}

// A wave ends only when none of this spawner's soldiers is left, whatever killed them.
int ActiveAgent::EnemiesLeft() const {
    int n = 0;
    for (Object& o : world().tagged("Enemy"))
        if (o.active() && o.get<WaveMember>().spawner_tag() == object().tag()) ++n;
    return n;
}

Routine ActiveAgent::SpawnEnemies() {
    int waveNumber = 1;
    for (;;) {
        if (!isSpawning) co_return;
        for (int i = 0; i < numberOfEnemies && !playerIsDead; ++i) {
            if (currentWave % 2 != 0) {
                for (int j = 0; j < numberOfArrowsPerWave; ++j) {
                    auto pick = static_cast<std::size_t>(world().random().range(0, static_cast<int>(arrowSpawners.size())));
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
            ++numberOfArrowsPerWave;
            const Ref<Object>& from = i % 2 == 0 ? spawnPoint1 : spawnPoint2;
            Object& enemy = world().instantiate(*enemyPrefab, from->position());
            // The raises go on the template's values, so they do not pile up from copy to copy.
            enemy.get<WaveMember>().enlist({object().tag(), world().find_with_tag("Player"),
                                            enemyDamageIncreasePerWave * currentWave,
                                            enemySpeedIncreasePerWave * static_cast<float>(currentWave)});
            Vec3 p = enemy.position();
            enemy.set_position({p.x, p.y, 0});
            co_await wait_seconds(spawnDelay);
        }
        while (EnemiesLeft() != 0) co_await next_frame();
        if (currentWave < numberOfWaves) {
            ++currentWave;
            ++waveNumber;
            ++numberOfEnemies;
            enemiesRemaining = numberOfEnemies * (waveNumber + currentWave);
            co_await wait_seconds(waveDelay);
            continue;
        }
        isSpawning = false;
        Warpdoor->set_active(true);
        co_return;
    }
}

// A new kind of soldier that lacks one of these would be struck, counted or seen by
// nothing: better said once at load than found missing in the middle of a wave.
void ActiveAgent::CheckPrefab(Component& c, BindContext& ctx) {
    const Object* t = static_cast<ActiveAgent&>(c).enemyPrefab.get();
    if (!t) return;
    const std::string name = "'" + t->name() + "'";
    if (t->tag() != "Enemy")
        ctx.error(c, "enemyPrefab", name + " is tagged '" + t->tag() + "': the sword and the wave's count look for 'Enemy'");
    if (!t->find<Strikable>()) ctx.error(c, "enemyPrefab", name + " has no Strikable: the sword cannot hurt it");
    if (!t->find<WaveMember>()) ctx.error(c, "enemyPrefab", name + " has no WaveMember: the wave cannot send or count it");
    if (!t->find<Threat>()) ctx.error(c, "enemyPrefab", name + " has no Threat: the code player cannot see it");
}

void ActiveAgent::describe(Describe<ActiveAgent>& d) {
    d.field(EK_MEMBER(enemyPrefab))
        .field(EK_MEMBER(Warpdoor))
        .field(EK_MEMBER(spawnPoint1))
        .field(EK_MEMBER(spawnPoint2))
        .field(EK_MEMBER(arrowSpawners))
        .field(EK_MEMBER(arrowPrefab))
        .field(EK_MEMBER(numberOfArrowsPerWave))
        .field(EK_MEMBER(numberOfEnemies))
        .field(EK_MEMBER(spawnDelay))
        .field(EK_MEMBER(waveDelay))
        .field(EK_MEMBER(numberOfWaves))
        .field(EK_MEMBER(enemyDamageIncreasePerWave))
        .field(EK_MEMBER(enemySpeedIncreasePerWave))
        .state(EK_MEMBER(enemiesRemaining))
        .state(EK_MEMBER(isSpawning))
        .field(EK_MEMBER(currentWave))
        .state(EK_MEMBER(playerIsDead))
        .bind(&ActiveAgent::CheckPrefab);
}
