#include "boss/boss_rise_sound.h"

#include "platform/audio.h"
#include "platform/physics.h"

using namespace ek;

void BossRiseSound::on_frame() {
    if (played || !boss) return;  // a boss that is gone has no second phase to come
    Ref<BoxShape> box = boss->object().find<BoxShape>();
    if (box && !box->enabled()) {
        played = true;
        play_sound(world(), sound);
    }
}

void BossRiseSound::describe(Describe<BossRiseSound>& d) {
    d.field(EK_MEMBER(boss)).field(EK_MEMBER(sound)).names(NameKind::sound).state(EK_MEMBER(played));
}
