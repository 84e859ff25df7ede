#include "ads/rise_again.h"

#include "game/wave_member.h"
#include "platform/settings.h"
#include "platform/world.h"

void RiseAgain::on_start() { Offer(); }

void RiseAgain::Offer() {
    const bool banked = world().settings().get_int(risesKey, 0) > 0;
    adOffer->set_active(!risen && !banked);
    bankedOffer->set_active(!risen && banked);
}

void RiseAgain::Rise() {
    if (risen || !knight->fallen()) return;
    risen = true;
    Offer();
    knight->Rise();
    // What was sent into the level while he was down was given no knight to run at.
    for (ek::Object& o : world().tagged("Enemy"))
        if (auto member = o.find<WaveMember>()) member->hunt(ek::Ref<ek::Object>(knight->object()));
}

void RiseAgain::RiseBanked() {
    ek::Settings& s = world().settings();
    const int banked = s.get_int(risesKey, 0);
    if (risen || banked <= 0 || !knight->fallen()) return;
    s.set_int(risesKey, banked - 1);
    s.flush();
    Rise();
}

void RiseAgain::describe(ek::Describe<RiseAgain>& d) {
    d.field(EK_MEMBER(knight))
        .field(EK_MEMBER(adOffer))
        .field(EK_MEMBER(bankedOffer))
        .field(EK_MEMBER(risesKey))
        .state(EK_MEMBER(risen))
        .method(EK_MEMBER(Rise))
        .method(EK_MEMBER(RiseBanked));
}
