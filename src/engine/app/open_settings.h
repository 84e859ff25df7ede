#pragma once
// The player's settings where this side keeps them: a file on the desktop
// (open_settings_desktop.cpp), an entry of the page's own storage in the browser
// (open_settings_browser.cpp). CMakeLists.txt builds the one that fits.
#include <memory>
#include <string>

namespace ek {

class Log;
class Settings;

// `path` names the desktop's file (the user data directory's when empty) or the browser's
// entry. A `path` that is not ours to use (a file that holds something else, another
// page's entry) gives null and says why in `refused`.
std::unique_ptr<Settings> open_settings(const std::string& path, Log& log, std::string& refused);

}  // namespace ek
