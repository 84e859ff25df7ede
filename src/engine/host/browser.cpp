// The browser side of the host: the page's canvas, data and font inside the bundle, and
// the page's own loop driving one frame at a time. The page (web/index.html) reads the
// game through the ek_* hooks below, which ask the run the runner handed over.
#include <emscripten.h>
#include <emscripten/heap.h>
#include <emscripten/html5.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/host/folder_watch.h"
#include "engine/host/host.h"

namespace ek::host {

bool has_display() { return true; }

// The bundle's data never changes under a running page.
struct FolderWatch::State {};
FolderWatch::FolderWatch() = default;
FolderWatch::~FolderWatch() = default;
bool FolderWatch::start(const std::string&, std::string& error) {
    error = "the browser has no data folder to watch";
    return false;
}
bool FolderWatch::watching() const { return false; }
std::vector<std::string> FolderWatch::changed() { return {}; }

// Where the build puts the data in the bundle's file system (CMakeLists.txt). No font
// file: the pixel font draws every text the game shows.
std::string default_data_dir() { return "/data"; }
std::string font_file() { return ""; }
bool is_source_data(const std::string&) { return false; }

namespace {
// clang-format off
// Set by the page (web/index.html) when a test opened it: see index.html.
EM_JS(int, ek_page_is_tested, (), { return Module['ekTesting'] === true ? 1 : 0; });
// clang-format on
}  // namespace

bool trusts_command_line() { return ek_page_is_tested() != 0; }

namespace {
// clang-format off
EM_JS(int, ek_is_ios, (), {
    var n = navigator;
    return /iPad|iPhone|iPod/.test(n.userAgent) || (n.platform === 'MacIntel' && n.maxTouchPoints > 1) ? 1 : 0;
});
// clang-format on
}  // namespace

bool is_ios() { return ek_is_ios() != 0; }
bool has_threads() { return false; }
bool paces_frames() { return true; }
bool sizes_window() { return false; }
std::uint64_t peak_memory_kib() { return emscripten_get_heap_size() / 1024; }

namespace {
// clang-format off
EM_JS(void, ek_vibrate, (int ms), {
    try { if (navigator.vibrate) navigator.vibrate(ms); } catch (e) { /* not allowed here */ }
});
// The screen's wake lock, where the browser has one. The browser lets it go when the page
// is hidden; the game asks again once it is played again. Module.ekWake.want is the wish.
EM_JS(void, ek_wake, (int on), {
    var w = Module['ekWake'] = Module['ekWake'] || { want: false, lock: null, asking: false };
    w.want = !!on;
    if (!w.want && w.lock) { w.lock.release().catch(function () {}); w.lock = null; }
    if (!w.want || w.lock || w.asking || document.hidden || !navigator.wakeLock) return;
    w.asking = true;
    navigator.wakeLock.request('screen').then(function (lock) {
        w.asking = false;
        if (!w.want) { lock.release().catch(function () {}); return; }
        w.lock = lock;
        lock.addEventListener('release', function () { if (w.lock === lock) w.lock = null; });
    }, function () { w.asking = false; });
});
// The page makes SDL's audio context at the player's first tap or key (web/index.html).
EM_JS(int, ek_sound_may_start, (), { return Module['SDL2'] && Module['SDL2'].audioContext ? 1 : 0; });
EM_JS(int, ek_has_keyboard, (), {
    var k = Module['ekKeys'];
    if (!k) {
        k = Module['ekKeys'] = { hover: matchMedia('(any-hover: hover)'), pressed: false };
        window.addEventListener('keydown', function () { k.pressed = true; }, true);
    }
    return k.pressed || k.hover.matches ? 1 : 0;
});
EM_JS(void, ek_suspend_sound, (int on), {
    var a = Module['SDL2'] && Module['SDL2'].audioContext;
    if (!a) return;
    if (on && a.state === 'running') a.suspend().catch(function () {});
    if (!on && a.state === 'suspended') a.resume().catch(function () {});
});
// The page's safe area (web/index.html's #safe, padded by env(safe-area-inset-*)) where it
// overlaps the canvas, in parts of the canvas. Measured again only when the page's size changes.
EM_JS(void, ek_safe_insets, (float* out), {
    var s = Module['ekSafe'];
    if (!s) {
        s = Module['ekSafe'] = { stale: true, v: [0, 0, 0, 0] };
        var stale = function () { s.stale = true; };
        window.addEventListener('resize', stale);
        window.addEventListener('orientationchange', stale);
    }
    if (s.stale) {
        var probe = document.getElementById('safe');
        var c = Module['canvas'];
        var r = c && c.getBoundingClientRect();
        if (probe && r && r.width > 0 && r.height > 0) {
            var st = getComputedStyle(probe);
            var px = function (v) { return parseFloat(v) || 0; };
            var inner = function (inset, gap, size) { return Math.max(0, inset - gap) / size; };
            s.v = [inner(px(st.paddingLeft), r.left, r.width), inner(px(st.paddingTop), r.top, r.height),
                   inner(px(st.paddingRight), window.innerWidth - r.right, r.width),
                   inner(px(st.paddingBottom), window.innerHeight - r.bottom, r.height)];
            s.stale = false;
        }
    }
    for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = s.v[i];
});
// clang-format on
}  // namespace

namespace {
// clang-format off
EM_JS(void, ek_mark_phase, (const char* phase), {
    if (typeof performance === 'undefined' || !performance.measure) return;
    var now = performance.now(), was = Module['ekPhase'];
    if (was) performance.measure('emberkeep: ' + was.name, { start: was.at, end: now });
    Module['ekPhase'] = phase ? { name: UTF8ToString(phase), at: now } : null;
});
// clang-format on
}  // namespace

void mark_phase(const char* phase) { ek_mark_phase(phase); }
void vibrate(int milliseconds) { ek_vibrate(milliseconds); }
void keep_screen_awake(bool on) { ek_wake(on ? 1 : 0); }
void suspend_sound(bool on) { ek_suspend_sound(on ? 1 : 0); }
bool sound_may_start() { return ek_sound_may_start() != 0; }
bool has_keyboard() { return ek_has_keyboard() != 0; }
Insets safe_insets() {
    float v[4] = {};
    ek_safe_insets(v);
    return {v[0], v[1], v[2], v[3]};
}

namespace {
// clang-format off
// The run the page was opened with (web/index.html reads the address's #run= or #race= and
// unpacks it before the game starts): 0 none, 1 to watch, 2 to race; its bytes, or why not.
EM_JS(int, ek_page_run_kind, (), {
    var r = Module['ekRun'];
    return !r ? 0 : (r.race ? 2 : 1);
});
EM_JS(int, ek_page_run_size, (int fault), {
    var r = Module['ekRun'];
    if (!r) return 0;
    if (fault) return r.fault ? new TextEncoder().encode(r.fault).length : 0;
    return r.bytes ? r.bytes.length : 0;
});
EM_JS(void, ek_page_run_copy, (int fault, unsigned char* to), {
    var r = Module['ekRun'];
    var bytes = fault ? new TextEncoder().encode(r.fault) : r.bytes;
    HEAPU8.set(bytes, to);
});
// Hands a packed run to the page, which makes its link and shares or copies it; the
// outcome comes back through ek_share_done.
EM_JS(void, ek_share, (int id, const unsigned char* bytes, int size), {
    var copy = HEAPU8.slice(bytes, bytes + size);
    var done = function (outcome) { Module['_ek_share_done'](id, outcome); };
    if (!Module['ekShareRun']) { done(2); return; }
    Module['ekShareRun'](copy).then(done, function () { done(2); });
});
// clang-format on

std::string page_bytes(bool fault) {
    std::string out(static_cast<std::size_t>(ek_page_run_size(fault ? 1 : 0)), '\0');
    if (!out.empty()) ek_page_run_copy(fault ? 1 : 0, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

std::map<int, std::function<void(ShareOutcome, const std::string&)>>& shares_under_way() {
    static std::map<int, std::function<void(ShareOutcome, const std::string&)>> m;
    return m;
}
}  // namespace

bool page_run(PageRun& out) {
    const int kind = ek_page_run_kind();
    if (kind == 0) return false;
    out.race = kind == 2;
    out.fault = page_bytes(true);
    if (out.fault.empty()) out.packed = page_bytes(false);
    return true;
}

bool share_run(const std::string& packed, std::function<void(ShareOutcome, const std::string&)> done) {
    static int next = 1;
    const int id = next++;
    shares_under_way()[id] = std::move(done);
    ek_share(id, reinterpret_cast<const unsigned char*>(packed.data()), static_cast<int>(packed.size()));
    return true;
}

namespace {

struct PageLoop {
    Run run;
    bool over = false;
    bool drawn = false;  // the page heard of the first frame
    // The phone is held upright and the page's notice covers the game: the frame that
    // pauses it runs, then none until the phone is turned back.
    bool covered = false;
    bool ran_covered = false;
};
PageLoop* g_loop = nullptr;  // lives as long as the page

// clang-format off
// 0: animation frames (play), 1: a 16 ms timer (headless tests: a page in the background
// or under a virtual clock gets no animation frames), 2: as fast as it goes (benchmarks).
EM_JS(int, ek_loop_mode, (), {
    var m = Module['ekLoop'];
    return m === 'timeout' ? 1 : (m === 'immediate' ? 2 : 0);
});
EM_JS(void, ek_tell_page, (int what, int code), {
    if (what === 0 && Module['ekFirstFrame']) Module['ekFirstFrame']();
    if (what === 1 && Module['ekExit']) Module['ekExit'](code);
    if (what === 2 && Module['ekStarting']) Module['ekStarting'](code / 1000);
});
// The next step of the start in a task of its own, as soon as the page has answered what
// waits (a message comes without a timer's clamp).
EM_JS(void, ek_next_task, (), {
    var t = Module['ekTasks'];
    if (!t) {
        t = Module['ekTasks'] = new MessageChannel();
        t.port1.onmessage = function () { Module['_ek_start_next'](); };
    }
    t.port2.postMessage(0);
});
// clang-format on

void tick() {
    PageLoop& l = *g_loop;
    if (l.over || (l.covered && std::exchange(l.ran_covered, true))) return;
    if (!l.run.frame()) {
        l.over = true;
        emscripten_cancel_main_loop();
        ek_tell_page(1, l.run.done());
        return;
    }
    // A watched run may step several frames in one of the page's, or none.
    if (!l.drawn && l.run.frames() >= 1) {
        l.drawn = true;
        ek_tell_page(0, 0);
    }
}

// A page is closed or reloaded without the run coming to its end: what the run still
// holds (the settings) goes to storage when the page is hidden or left.
void leaving() {
    if (g_loop && g_loop->run.leaving) g_loop->run.leaving();
}
// A hidden page is silent and lets the screen sleep at once: no frame may come until it
// is shown again. The game hears of it in its next frame, and pauses.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (!e->hidden) return EM_FALSE;
    suspend_sound(true);
    keep_screen_awake(false);
    if (g_loop && g_loop->run.hidden) g_loop->run.hidden();
    leaving();
    return EM_FALSE;
}
// The page's notice covers the game (web/index.html, a phone held upright) or uncovers it.
void on_covered(bool covered) {
    if (!g_loop || covered == g_loop->covered) return;
    g_loop->covered = covered;
    g_loop->ran_covered = false;
    if (covered && g_loop->run.hidden) g_loop->run.hidden();
    if (!covered && g_loop->run.shown) g_loop->run.shown();
}
// clang-format off
EM_JS(void, ek_watch_cover, (), {
    Module['ekOnCovered'] = function (covered) { Module['_ek_page_covered'](covered ? 1 : 0); };
    if (Module['ekCovered']) Module['_ek_page_covered'](1);
});
// clang-format on

const char* on_unload(int, const void*, void*) {
    leaving();
    return nullptr;  // no "leave this page?" question
}

const char* kept(std::string& store, std::string text) {
    store = std::move(text);
    return store.c_str();
}

void start_frames() {
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
    emscripten_set_beforeunload_callback(nullptr, on_unload);
    ek_watch_cover();
    emscripten_set_main_loop(tick, 0, 0);
    switch (ek_loop_mode()) {
        case 1:
            emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 16);
            break;
        case 2:
            emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
            break;
        default:
            break;
    }
}

void start_next() {
    PageLoop& l = *g_loop;
    if (l.over) return;
    const int step = l.run.start();
    if (l.run.started) ek_tell_page(2, static_cast<int>(l.run.started() * 1000));
    if (step == start_more) {
        ek_next_task();
    } else if (step == start_done) {
        start_frames();
    } else {
        l.over = true;
        start_failed(step);
    }
}

}  // namespace

void start_failed(int code) { ek_tell_page(1, code); }

// Returns at once: main() ends, and the page's tasks run the start, then its loop the frames.
int run_frames(Run run) {
    g_loop = new PageLoop{std::move(run)};
    ek_next_task();
    return 0;
}

}  // namespace ek::host

// Hooks for the page, its tests and benchmarks: the state dump (scene, objects, settings)
// as JSON, the drawing's, the scene's name, the frames run. The text lives until the next call.
extern "C" {
// What came of a share the game asked for: 0 shared, 1 copied, 2 failed, 3 too long.
EMSCRIPTEN_KEEPALIVE void ek_share_done(int id, int outcome) {
    auto& under_way = ek::host::shares_under_way();
    auto it = under_way.find(id);
    if (it == under_way.end()) return;
    auto done = std::move(it->second);
    under_way.erase(it);
    using O = ek::host::ShareOutcome;
    const O outcomes[] = {O::shared, O::copied, O::failed, O::too_long};
    done(outcome >= 0 && outcome <= 3 ? outcomes[outcome] : O::failed, {});
}
EMSCRIPTEN_KEEPALIVE const char* ek_state() {
    static std::string text;
    return ek::host::g_loop ? ek::host::kept(text, ek::host::g_loop->run.state()) : "null";
}
// What the last picture cost and where the object at `path` is drawn (engine/app/state_dump.h).
EMSCRIPTEN_KEEPALIVE const char* ek_drawing(const char* path) {
    static std::string text;
    return ek::host::g_loop && ek::host::g_loop->run.drawing ? ek::host::kept(text, ek::host::g_loop->run.drawing(path ? path : ""))
                                                             : "null";
}
EMSCRIPTEN_KEEPALIVE const char* ek_shared() {
    static std::string text;
    return ek::host::g_loop && ek::host::g_loop->run.shared ? ek::host::kept(text, ek::host::g_loop->run.shared())
                                                            : "null";
}
// The buttons and lines of text the last frame showed (engine/app/state_dump.h).
EMSCRIPTEN_KEEPALIVE const char* ek_ui() {
    static std::string text;
    return ek::host::g_loop && ek::host::g_loop->run.ui ? ek::host::kept(text, ek::host::g_loop->run.ui()) : "null";
}
EMSCRIPTEN_KEEPALIVE const char* ek_scene() {
    static std::string text;
    return ek::host::g_loop ? ek::host::kept(text, ek::host::g_loop->run.scene()) : "";
}
// Runs up to n frames at once, outside the page's loop (benchmarks: the loop's own hand-back
// to the browser costs more than a frame); returns how many ran.
EMSCRIPTEN_KEEPALIVE int ek_run_frames(int n) {
    auto* l = ek::host::g_loop;
    int done = 0;
    while (l && !l->over && done < n && l->run.frame()) ++done;
    return done;
}
// The page's notice covers the game (1) or no longer does (0).
EMSCRIPTEN_KEEPALIVE void ek_page_covered(int covered) { ek::host::on_covered(covered != 0); }
// The start's next step (ek_next_task).
EMSCRIPTEN_KEEPALIVE void ek_start_next() { ek::host::start_next(); }
EMSCRIPTEN_KEEPALIVE double ek_frames() {
    return ek::host::g_loop ? static_cast<double>(ek::host::g_loop->run.frames()) : 0.0;
}
}
