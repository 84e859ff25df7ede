#pragma once
// What the desktop and the browser do differently, behind one small interface. This is the
// lowest room of the program: it knows nothing of the engine, the API or the game (its
// library sees only this folder). The runner (engine/app) asks it and hands the answers
// to the engine. Each side is one file here (desktop.cpp, browser.cpp); CMakeLists.txt
// builds the one that fits.
#include <cstdint>
#include <functional>
#include <string>

namespace ek::host {

// Whether there is a screen to open a window on: $DISPLAY or $WAYLAND_DISPLAY on the
// desktop, the page's canvas in the browser.
bool has_display();
// Where scenes, templates and art are read from when no --data is given.
std::string default_data_dir();
// Whether `dir` is the data of the source tree the program was built from: a window
// that reads it watches it (live reload), as the people who make the levels want.
bool is_source_data(const std::string& dir);
// The file of the font that draws what the game's pixel font lacks ("" when none). The
// desktop asks fontconfig, which takes a few milliseconds: ask once a run.
std::string font_file();
// Whether the command line is the user's own (the desktop's), or comes from a page's
// address that any link can write (the browser's, unless a test opened the page).
bool trusts_command_line();
// Whether the program runs on iOS: never on the desktop; in the browser, an iPhone's or an
// iPad's (which may call itself a Mac with a touch screen).
bool is_ios();
// Whether work may run on a thread of its own (the desktop; the browser build has none).
bool has_threads();
// The most memory the program has held so far, in KiB: the peak resident set on the
// desktop, the size of the page's memory in the browser (which never shrinks); 0 when
// the host cannot tell.
std::uint64_t peak_memory_kib();
// The start's phase under way (nullptr: none): the browser shows each in its performance
// timeline ("emberkeep: the window"), where the page's own work is measured.
void mark_phase(const char* phase);
// True where the host paces the frames itself (the browser's animation frames): the
// frame loop then never waits.
bool paces_frames();
// Whether the window is the player's to size (the desktop's); the browser's canvas takes
// the size its page gives it.
bool sizes_window();

// The device. The desktop has none of these: SDL keeps its screen on while a window is up,
// the engine pauses its own sound device, and nothing there buzzes or has a notch.
// A buzz of this many milliseconds where the device allows it.
void vibrate(int milliseconds);
// Whether the screen should stay on; asked again whenever the answer changes.
void keep_screen_awake(bool on);
// Stops (or starts again) the sound output beyond the engine's device: the page's audio.
void suspend_sound(bool on);
// Whether there is a keyboard: the desktop's always; a page's where a pointer hovers (a
// mouse or a trackpad, not a phone's touch screen) or once a key was pressed.
bool has_keyboard();
// Whether the sound device may open now: always on the desktop; in the browser once the
// player has touched the page or pressed a key, as browsers start no sound before (the
// page makes its audio then, and opening the device sooner would be wasted work).
bool sound_may_start();
// How far a notch or rounded corners reach into the canvas from each edge, in parts of the
// canvas's width (left, right) and height (top, bottom).
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};
Insets safe_insets();

// Sends a shared run: the browser makes its link from the packed run (deflated, in
// base64url, on the page's own address), opens the device's share sheet where there is one
// and copies the link where there is none; `done` hears how it went, with the link, once
// the page knows. False where the host has none of this (the desktop): `done` is never
// called and the caller makes the link itself.
enum class ShareOutcome { shared, copied, failed, too_long };
bool share_run(const std::string& packed, std::function<void(ShareOutcome, const std::string& link)> done);
// The run the page was opened to watch or race (its address's #run= or #race=), as the
// page unpacked it, or why it could not. False when it was opened without one (always on
// the desktop, whose runs come on the command line).
struct PageRun {
    bool race = false;
    std::string packed;
    std::string fault;  // set when the page could not read the link
};
bool page_run(PageRun& out);

// What a step of the start answers: call again, the frames may run, or (0 and up) the
// exit code that ends the run before any frame.
inline constexpr int start_more = -1;
inline constexpr int start_done = -2;

// A run as the host's loop drives it: `start`, `frame` and `done` always; the rest is what
// a page reads of the run, which only the browser asks for.
struct Run {
    // One piece of the start (start_more, start_done or the exit code). The browser runs
    // each in a task of its own, so that the page answers between them and no task of the
    // start is long; the desktop runs them one after another.
    std::function<int()> start;
    std::function<float()> started;         // the part of the start done so far, 0 to 1
    std::function<bool()> frame;            // one frame; false once the run is over
    std::function<int()> done;              // after the last frame: the exit code
    std::function<std::uint64_t()> frames;  // the frames run so far
    std::function<std::string()> scene;     // the loaded scene's name
    std::function<std::string()> state;     // the state dump, as JSON text
    // What the last picture cost and where the object at a path was drawn, as JSON text.
    std::function<std::string(const std::string& path)> drawing;
    std::function<std::string()> ui;  // the buttons and lines the last frame showed, as JSON text
    std::function<std::string()> shared;    // a shared run's watch or race, as JSON text
    std::function<void()> leaving;          // the page is hidden or closed: keep what must outlive it
    // The page is hidden, or covered by its notice on a phone held upright: the player no
    // longer sees (or cannot play) the game, and no frame may come until it is shown.
    std::function<void()> hidden;
    std::function<void()> shown;  // the page's notice is gone: frames come again
};
// The run ended before its first frame, with this exit status: the browser's page says
// that the game could not start (and the last line it wrote, which says why).
void start_failed(int code);
// Runs `run.start` until it is done (an exit code there is returned), then `run.frame`
// until it returns false, then returns run.done(). In the browser it returns 0 at once and
// the page's tasks and loop call them later: whatever they use must outlive the call.
int run_frames(Run run);

}  // namespace ek::host
