#pragma once
// A run shared as a link. The engine keeps every run's input from its start; the game asks
// it to send the run so far (a phone's share sheet, else the clipboard) and says which of
// its values is the run's score and which objects are the player's: a watched run shows
// the score its replay reaches, and a race draws the other run's player beside this one.
#include <string>

namespace ek {

class World;

enum class ShareState {
    ready,     // nothing asked yet, or the last share is long done
    working,   // the link is being made and handed over
    shared,    // sent (the share sheet took it, or it was printed)
    copied,    // on the clipboard
    failed,    // the device refused it, or the player closed the sheet
    too_long,  // the run's link would be longer than a link may be
};

// Sends the run so far. Does nothing in a run being watched or raced against.
void share_run(World& w);
ShareState share_state(World& w);

// The game's score, a program-wide int (one of the statics it describes), and the tag of
// the player's character; set once at start-up.
void set_run_score(const int* score);
void set_run_player_tag(std::string tag);

}  // namespace ek
