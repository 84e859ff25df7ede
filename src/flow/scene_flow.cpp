// The scene-to-scene behaviours: start, restart, back to the menu, try again, the door.
#include "flow/exit_game.h"
#include "flow/full_health.h"
#include "flow/reset.h"
#include "flow/restart.h"
#include "flow/score_manager.h"
#include "flow/start_game.h"
#include "flow/warpdoor.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "player/player.h"

using namespace ek;

namespace {
// A new game: no score, and the knight's stored health back to full. Written before the
// load is asked for, so the next level's knight reads 100.
void fresh_game(World& w) {
    ScoreManager::score = 0;
    store_full_health(w);
}
}  // namespace

void StartGame::OnClickstart() {
    fresh_game(world());
    world().load_scene(world().active_scene_index() + 1);
}

void Restart::RestartGame() {
    fresh_game(world());
    world().load_scene("Wave");
}

void ExitGame::MainMenu() { world().load_scene("Mainmenu"); }

void Reset::on_start() { currentLevel = world().active_scene_index(); }
void Reset::Check() { world().load_scene(currentLevel); }

void warpdoor::on_trigger(Collider& other) {
    Object& o = other.object();
    if (o.tag() == "Player" && o.find<Player>()) world().load_scene(world().active_scene_index() + 1);
}

void StartGame::describe(Describe<StartGame>& d) { d.method(EK_MEMBER(OnClickstart)); }
void Restart::describe(Describe<Restart>& d) { d.method(EK_MEMBER(RestartGame)); }
void ExitGame::describe(Describe<ExitGame>& d) { d.method(EK_MEMBER(MainMenu)); }
void Reset::describe(Describe<Reset>& d) { d.state(EK_MEMBER(currentLevel)).method(EK_MEMBER(Check)); }
void warpdoor::describe(Describe<warpdoor>&) {}
