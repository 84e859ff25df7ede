#pragma once
// What the desktop and the browser do differently, behind one small interface. Each side
// is one file here (desktop.cpp, browser.cpp); CMakeLists.txt builds the one that fits.
#include <functional>
#include <memory>
#include <string>

namespace ek {

class Log;
class Settings;
class World;

namespace host {

// Whether there is a screen to open a window on: $DISPLAY or $WAYLAND_DISPLAY on the
// desktop, the page's canvas in the browser.
bool has_display();
// Where scenes, templates and art are read from when no --data is given.
std::string default_data_dir();
// The file of the font that draws what the game's pixel font lacks ("" when none).
std::string font_file();
// The settings store: the desktop's file (`path`, or the user data directory when
// empty), the browser's own storage (`path` names the entry). A `path` that is not ours
// to use (a file that holds something else, another page's entry) gives null and says why
// in `refused`.
std::unique_ptr<Settings> open_settings(const std::string& path, Log& log, std::string& refused);
// Whether the command line is the user's own (the desktop's), or comes from a page's
// address that any link can write (the browser's, unless a test opened the page).
bool trusts_command_line();
// True where the host paces the frames itself (the browser's animation frames): the
// frame loop then never waits.
bool paces_frames();
// Runs `frame` until it returns false, then returns done(). In the browser it returns 0
// at once and the page's loop calls them later: whatever they use must outlive the call.
int run_frames(World& world, std::function<bool()> frame, std::function<int()> done);

}  // namespace host
}  // namespace ek
