/*
 * Lets the fallen knight rise once, by either of two routes: a watched ad calls Rise directly,
 * while the banked button goes through RiseBanked, which pays first and then calls Rise. The
 * `risen` flag is shared by both, so using one closes the other. Offer turns that flag and the
 * stored count into which button is active.
 */
#include "ads/rise_again.h"

#include "game/wave_member.h"
#include "platform/settings.h"
#include "platform/world.h"

void RiseAgain::on_start() { Offer(); }

void RiseAgain::Offer() {
    const bool banked = world().settings().get_int(risesKey, 0) > 0;
    // At most one offer is active: with 2 banked only the banked one, with 0 only the ad, and
    // after a rise neither.
    adOffer->set_active(!risen && !banked);
    bankedOffer->set_active(!risen && banked);
}

void RiseAgain::Rise() {
    if (risen || !knight->fallen()) return;
    // Set before Offer, which reads it to hide both offers.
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
    // Repeats the checks Rise makes, before anything is spent; otherwise a second tap or a
    // standing knight would cost a rise and give nothing.
    if (risen || banked <= 0 || !knight->fallen()) return;
    s.set_int(risesKey, banked - 1);
    s.flush();
    Rise();
}

void RiseAgain::describe(ek::Describe<RiseAgain>& d) {
    d.about(
         "The death panel's second chance, once a level: the knight rises where he fell, from a rise banked or an ad "
         "watched")
        .field(EK_MEMBER(knight))
        .help("the knight who rises")
        .field(EK_MEMBER(adOffer))
        .help("the offer of an ad to rise (\"Watch an ad to rise again\")")
        .field(EK_MEMBER(bankedOffer))
        .help("the offer of a banked rise (\"Rise again\")")
        .field(EK_MEMBER(risesKey))
        .help("the settings key the banked rises are kept under")
        .state(EK_MEMBER(risen))
        .method(EK_MEMBER(Rise))
        .method(EK_MEMBER(RiseBanked));
}
