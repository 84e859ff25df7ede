#pragma once
// Something a wave spawner sends into the level. The spawner hands it its orders as it is
// made, before its first-frame set-up, and its wave lasts while any object tagged "Enemy"
// that bears its mark is still active.
#include <string>

#include "platform/object.h"
#include "platform/ref.h"

class WaveMember {
public:
    struct Orders {
        std::string spawnerTag;       // the spawner's own tag: its mark on what it sent
        ek::Ref<ek::Object> player;   // the knight, or null when there is none
        int extraDamage = 0;          // the raises of the wave in progress, added to
        float extraSpeed = 0;         // the template's own values
    };

    static std::string kind_name() { return "WaveMember"; }
    virtual void enlist(const Orders& orders) = 0;
    // The knight, risen: one sent while he was down (its orders named no knight) goes
    // for him now; one that has him keeps him.
    virtual void hunt(const ek::Ref<ek::Object>& knight) = 0;
    // The mark of the spawner that sent it ("" for one placed by hand).
    virtual const std::string& spawner_tag() const = 0;

protected:
    ~WaveMember() = default;
};
