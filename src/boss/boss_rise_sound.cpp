/*
 * Polls the boss's box collider once a frame and plays the sound on the first frame that finds it
 * off.
 */
#include "boss/boss_rise_sound.h"

#include "platform/audio.h"
#include "platform/physics.h"

using namespace ek;

void BossRiseSound::on_frame() {
    if (played || !boss) return;  // a boss that is gone has no second phase to come
    Ref<BoxShape> box = boss->object().find<BoxShape>();
    if (box && !box->enabled()) {
        // Latched, since the collider can stay off for many frames and each would start the sound
        // again.
        played = true;
        play_sound(world(), sound);
    }
}

void BossRiseSound::describe(Describe<BossRiseSound>& d) {
    d.about("Plays a sound once when the boss rises out of reach into its second phase")
        .field(EK_MEMBER(boss))
        .help("the boss it listens to")
        .field(EK_MEMBER(sound))
        .names(NameKind::sound)
        .help("the sound, by its name in sounds.json")
        .state(EK_MEMBER(played));
}
