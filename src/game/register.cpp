/*
 * Fills the engine's type table with the game's behaviours, then tells the sharing code which
 * score and which tag stand for a run. Each add builds a TypeInfo from the class: its name, a
 * maker, the frame steps it overrides, and the fields and methods its describe lists. Scene data,
 * template copies and the state dump work through those entries, so a behaviour needs its line
 * here before data can name it. The work is done on the first call only.
 */
#include "game/register.h"

#include "platform/share.h"

#include "ads/ad_reward.h"
#include "ads/ads.h"
#include "ads/banner_ad.h"
#include "ads/interstitial_ad_script.h"
#include "ads/rise_again.h"
#include "boss/boss.h"
#include "boss/boss_rise_sound.h"
#include "boss/boss_spawner.h"
#include "demo/demo_blinker.h"
#include "demo/demo_nudge.h"
#include "demo/demo_spawner.h"
#include "enemies/active_agent.h"
#include "enemies/arrow_behavior.h"
#include "enemies/charger.h"
#include "enemies/enemy.h"
#include "enemies/enemy_behavior.h"
#include "enemies/fire_ball.h"
#include "enemies/fire_ball_spawnner.h"
#include "enemies/follow_player.h"
#include "flow/exit_game.h"
#include "flow/high_score_keeper.h"
#include "flow/high_score_manager.h"
#include "flow/menu_clock.h"
#include "flow/open_scene.h"
#include "flow/pause_menu.h"
#include "flow/reset.h"
#include "flow/restart.h"
#include "flow/retry.h"
#include "flow/score_manager.h"
#include "flow/share_run.h"
#include "flow/start_game.h"
#include "flow/warpdoor.h"
#include "flow/wave_hud.h"
#include "menu/high_score_label.h"
#include "menu/keyboard_hint.h"
#include "menu/sound_controls.h"
#include "player/animation_switch.h"
#include "player/attack.h"
#include "player/guard.h"
#include "player/movement.h"
#include "player/player.h"
#include "player/player_controller.h"
#include "training/training_dummy.h"
#include "visuals/background_animation.h"
#include "visuals/death_effect.h"
#include "visuals/landing_shadow.h"
#include "visuals/move_background.h"
#include "visuals/scenery_art.h"
#include "visuals/simplex_death_effect.h"
#include "visuals/simplex_noise_canvas.h"
#include "visuals/star_field.h"

void register_game_types() {
    static bool done = false;
    // The registry throws on two types under one name, so a second pass would fail at its first
    // add; later calls return here instead.
    if (done) return;
    done = true;
    auto& types = ek::Registry::types();
    // The registry keeps types in the order they are added and numbers them by place, so moving a
    // line changes the index of its neighbours.
    types.add<Player>();
    types.add<Movement>();
    types.add<Attack>();
    types.add<Guard>();
    types.add<PlayerController>();
    types.add<AnimationSwitch>();
    types.add<Enemy_Behavior>();
    types.add<Enemy>();
    types.add<Charger>();
    types.add<ArrowBehavior>();
    types.add<FireBall>();
    types.add<ActiveAgent>();
    types.add<FireBallSpawnner>();
    types.add<FollowPlayer>();
    types.add<Boss>();
    types.add<BossSpawner>();
    types.add<BossRiseSound>();
    types.add<ScoreManager>();
    types.add<HighScoreManager>();
    types.add<PauseMenu>();
    types.add<StartGame>();
    types.add<Restart>();
    types.add<ExitGame>();
    types.add<Reset>();
    types.add<Retry>();
    types.add<HighScoreKeeper>();
    types.add<MenuClock>();
    // WaveHud overrides on_frame alone of the three steps, so its step bits come out as 2 and the
    // frame calls nothing else on it.
    types.add<WaveHud>();
    types.add<ShareRun>();
    // With no step overridden, the door's bits are 0: it acts only when a trigger contact comes.
    types.add<warpdoor>();
    types.add<TrainingDummy>();
    types.add<DeathEffect>();
    types.add<LandingShadow>();
    types.add<SimplexDeathEffect>();
    types.add<SimplexNoiseCanvas>();
    types.add<StarField>();
    types.add<BackgroundAnimation>();
    types.add<MoveBackground>();
    types.add<DemoSpawner>();
    types.add<DemoBlinker>();
    types.add<DemoNudge>();
    types.add<HighScoreLabel>();
    types.add<KeyboardHint>();
    types.add<OpenScene>();
    types.add<SoundControls>();
    types.add<InterstitialAdScript>();
    types.add<ADs>();
    types.add<BannerAd>();
    types.add<AdReward>();
    types.add<RiseAgain>();
    // Stands behind the same guard as the adds, so it too runs once.
    register_scenery_art();
    // A shared run shows the score its replay reaches; a race draws the other knight.
    ek::set_run_score(&ScoreManager::score);
    ek::set_run_player_tag("Player");
}
