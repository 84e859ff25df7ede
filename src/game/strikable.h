#pragma once
// Something the knight's sword can hurt. The sword strikes every collider in its circle
// on an object tagged "Enemy" or "boss", and hands each one's Strikable the whole attack
// damage: how much health that costs, and what follows, is the target's own business.
#include <string>

class Strikable {
public:
    static std::string kind_name() { return "Strikable"; }
    virtual void TakeDamage(int damage) = 0;

protected:
    ~Strikable() = default;
};
