#pragma once
// Something in a level that hurts the knight, as a player sees it on the screen: the code
// player fights or dodges whatever carries one, whatever its kind.
#include <optional>
#include <string>

class Threat {
public:
    enum class Way {
        charges,  // runs at the knight: met with the sword as it comes
        stands,   // holds its ground: the knight goes up to it
        falls,    // drops from above: the knight steps out from under it
        rushes,   // about to run (or running) along the ground: the knight keeps out of its lane
    };
    struct Sight {
        Way way;
        float halfWidth;  // how far it reaches to either side of its position
        // rushes: how far along the ground it will run (+ to the right), in how many
        // seconds it sets off, and for how long it runs.
        float lane = 0;
        float runsIn = 0;
        float runsFor = 0;
    };

    static std::string kind_name() { return "Threat"; }
    // What a player sees of it now: nothing once it can do no more harm (dying, spent).
    virtual std::optional<Sight> sight() const = 0;

protected:
    ~Threat() = default;
};
